import { describe, expect, it } from 'vitest';
import { manifestEntry, serializeManifest } from '../../src/library/manifest.ts';
import { shot } from './libraryShot.ts';

// The text made from kept entry texts is exactly what writing the whole object at once gives, so
// files written by earlier versions and by this one read alike.
describe('manifest text', () => {
  const plain = manifestEntry(shot('a'));
  const full = manifestEntry(
    shot('b', {
      captureMode: 'region',
      capturePlatform: 'windows',
      name: 'Line\nbreak "quoted" \\ ünïcode 📸',
      thumbnailDataUrl: 'data:image/jpeg;base64,AAAA',
      annotations: [{ id: 'r', type: 'freehand', x: 1.5, y: -2, points: [1, 2, 3, 4], text: 'a\n\tb', dash: [] } as never],
    }),
  );
  it.each([
    ['no entries', [], []],
    ['one entry', [plain], []],
    ['entries with nested lists and odd text', [full, plain, full], []],
    ['deleted ids', [plain], ['x', 'y']],
    ['deleted ids and no entries', [], ['x']],
  ])('%s', (_name, entries, deleted) => {
    const whole = JSON.stringify({ version: 1, screenshots: entries, ...(deleted.length > 0 && { deleted }) }, null, 2);
    expect(serializeManifest(entries, deleted)).toBe(whole);
    expect(JSON.parse(serializeManifest(entries, deleted))).toEqual(JSON.parse(whole));
  });
});
