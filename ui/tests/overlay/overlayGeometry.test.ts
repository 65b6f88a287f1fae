import { describe, expect, it } from 'vitest';
import { clipToOverlay, overlayGeometry, toScreenPoint, type OverlayGeometry } from '../../src/overlay/overlayGeometry.ts';

const viewport = (innerWidth: number, innerHeight: number, devicePixelRatio?: number) => ({ innerWidth, innerHeight, ...(devicePixelRatio !== undefined && { devicePixelRatio }) });

describe('overlayGeometry', () => {
  it.each([
    ['the reported size over the viewport', { width: 2880, height: 1620 }, viewport(1920, 1080, 2), [1.5, 1.5]],
    ['a viewport of no width as 1 pixel', { width: 1920, height: 1080 }, viewport(0, 1080), [1920, 1]],
    ['the device pixel ratio before the size is known', { width: 0, height: 0 }, viewport(1280, 720, 1.25), [1.25, 1.25]],
    ['1 without a device pixel ratio', { width: 0, height: 0 }, viewport(1280, 720, 0), [1, 1]],
  ])('scales by %s', (_name, size, view, [scaleX, scaleY]) => {
    expect(overlayGeometry(size, { x: 0, y: 0 }, view)).toMatchObject({ scaleX, scaleY });
  });

  it('reads the viewport at each call', () => {
    const view = viewport(1000, 500);
    const size = { width: 2000, height: 1000 };
    expect(overlayGeometry(size, { x: 0, y: 0 }, view).scaleX).toBe(2);
    view.innerWidth = 500;
    expect(overlayGeometry(size, { x: 0, y: 0 }, view).scaleX).toBe(4);
  });
});

describe('toScreenPoint', () => {
  const geometry = (scaleX: number, scaleY: number): OverlayGeometry => ({ width: 0, height: 0, screenOffsetX: -1920, screenOffsetY: 100, scaleX, scaleY });

  it.each([
    ['halves up', 3, 5, 1.5, 1.5, { x: -1915, y: 108 }],
    ['negative halves toward positive infinity', -3, -5, 1.5, 1.5, { x: -1924, y: 93 }],
    ['points beyond the viewport', 2000, 900, 1, 1, { x: 80, y: 1000 }],
  ])('rounds %s', (_name, clientX, clientY, scaleX, scaleY, expected) => {
    expect(toScreenPoint(geometry(scaleX, scaleY), clientX, clientY)).toEqual(expected);
  });
});

describe('clipToOverlay', () => {
  // An overlay at x 1000 … 2000, y 0 … 1000 of the screen, drawn at half its pixels.
  const g: OverlayGeometry = { width: 1000, height: 1000, screenOffsetX: 1000, screenOffsetY: 0, scaleX: 2, scaleY: 2 };

  it.each([
    ['ends exactly at the left edge', { x: 500, y: 10, width: 500, height: 10 }, null],
    ['starts exactly at the right edge', { x: 2000, y: 10, width: 50, height: 10 }, null],
    ['has no height', { x: 1100, y: 10, width: 50, height: 0 }, null],
    ['lies half on this overlay', { x: 500, y: 100, width: 1001, height: 3 }, { x: 0, y: 50, width: 250.5, height: 1.5 }],
    ['covers more than this overlay', { x: 0, y: -50, width: 5000, height: 5000 }, { x: 0, y: 0, width: 500, height: 500 }],
  ])('a rectangle that %s', (_name, rect, expected) => {
    expect(clipToOverlay(rect, g)).toEqual(expected);
  });
});
