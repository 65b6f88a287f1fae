import { describe, expect, it } from 'vitest';
import { convertFileSrc } from '../../src/bridge/asset.ts';

describe('convertFileSrc', () => {
  it.each([
    ['a plain path', '/home/me/Pictures/shot.png', 'asset://localhost/%2Fhome%2Fme%2FPictures%2Fshot.png'],
    ['spaces', '/tmp/my shot.png', 'asset://localhost/%2Ftmp%2Fmy%20shot.png'],
    ["'#'", '/tmp/take#2.png', 'asset://localhost/%2Ftmp%2Ftake%232.png'],
    ["'?'", '/tmp/why?.png', 'asset://localhost/%2Ftmp%2Fwhy%3F.png'],
    ["'%'", '/tmp/100%.png', 'asset://localhost/%2Ftmp%2F100%25.png'],
    ['accented letters', '/home/zoë/über.png', 'asset://localhost/%2Fhome%2Fzo%C3%AB%2F%C3%BCber.png'],
    ['an emoji', '/tmp/📷.png', 'asset://localhost/%2Ftmp%2F%F0%9F%93%B7.png'],
  ])('percent-encodes %s', (_case, path, url) => {
    expect(convertFileSrc(path)).toBe(url);
  });
});
