import { describe, expect, it } from 'vitest';
import { captureFileStem } from '../../src/capture/captureFileStem.ts';
import { captureModeFromSource } from '../../src/capture/captureSource.ts';
import { describeError } from '../../src/shared/describeError.ts';

describe('capture helpers', () => {
  it('names automatic saves after the local date and time', () => {
    expect(captureFileStem(new Date(2026, 2, 7, 9, 5, 2).getTime())).toBe('tarnscreenshot_2026-03-07_09-05-02');
  });

  it.each([
    [new Error('disk full'), 'disk full'],
    ['No monitors found', 'No monitors found'],
    [{ code: 5 }, '{"code":5}'],
    [undefined, 'undefined'],
  ])('describes %o as %s', (error, text) => expect(describeError(error)).toBe(text));

  it.each([
    ['native-selector', 'region'],
    ['fullscreen', 'fullscreen'],
    ['window', 'window'],
    ['capture', undefined],
  ])('gives the source %s the capture mode %s', (source, mode) => expect(captureModeFromSource(source)).toBe(mode));
});
