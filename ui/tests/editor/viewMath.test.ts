import { describe, expect, it } from 'vitest';
import { getImageDimensions } from '../../src/shared/annotation/placement.ts';
import {
  centredScroll,
  clampScroll,
  nextZoom,
  scrollForZoom,
  stagePointAt,
  wheelZoomFactor,
  zoomPercentage,
  ZOOM_STEP,
} from '../../src/editor/viewMath.ts';

const viewport = { width: 1200, height: 800 };

describe('zoom limits', () => {
  it.each([
    ['inside the limits', 1, 2.5, 2.5],
    ['above 16', 8, 40, 16],
    ['below 0.05', 1, 0.001, 0.05],
    ['at 16 going up', 16, 16 * ZOOM_STEP, undefined],
    ['at 0.05 going down', 0.05, 0.05 / ZOOM_STEP, undefined],
    ['a change below 0.0001', 1, 1.00005, undefined],
    ['not a number', 1, Number.NaN, undefined],
    ['from a fit below the floor, the first step in', 0.00976, 0.00976 * ZOOM_STEP, 0.05],
  ])('%s', (_name, from, target, expected) => {
    expect(nextZoom(from, target)).toBe(expected);
  });

  it('fits a very wide picture below the floor', () => {
    expect(getImageDimensions(100_000, 100, viewport).fit).toBeCloseTo(0.00976, 5);
  });

  it.each([
    [3, 'in', 173],
    [1, 'out', 83],
  ])('%i press(es) zoom %s from 100 %% read %i %%', (presses, way, percent) => {
    let zoom = 1;
    for (let i = 0; i < presses; i++) zoom = way === 'in' ? zoom * ZOOM_STEP : zoom / ZOOM_STEP;
    expect(zoomPercentage(zoom)).toBe(percent);
  });
});

describe('wheel zoom', () => {
  it.each([
    ['100 px toward the user', { deltaY: 100, deltaMode: 0 }, Math.exp(-0.25)],
    ['100 px away', { deltaY: -100, deltaMode: 0 }, Math.exp(0.25)],
    ['3 lines', { deltaY: 3, deltaMode: 1 }, Math.exp(-48 * 0.0025)],
    ['a page, held to 120', { deltaY: 1, deltaMode: 2 }, Math.exp(-120 * 0.0025)],
    ['a large pixel turn, held to 120', { deltaY: -900, deltaMode: 0 }, Math.exp(120 * 0.0025)],
  ])('%s', (_name, event, factor) => {
    expect(wheelZoomFactor(event, 800)).toBe(factor);
  });
});

describe('the view over the zoomed stage', () => {
  const stage = { width: 2361, height: 1574 };
  const picture = { x: 220.5, y: 247, width: 1920, height: 1080 };

  it('keeps the point under the anchor in place when zooming', () => {
    const before = { left: 300, top: 200 };
    const anchor = { x: 400, y: 300 };
    const after = scrollForZoom(before, 1, 2, anchor, stage, viewport);
    expect(stagePointAt(anchor, after, 2)).toEqual(stagePointAt(anchor, before, 1));
  });

  it('goes no farther than the zoomed stage and never below 0', () => {
    expect(clampScroll({ left: 99_999, top: -5 }, stage, 2, viewport)).toEqual({ left: 2361 * 2 - 1200, top: 0 });
    // Zoomed out below the fit the stage is smaller than the viewport and sits at its corner.
    expect(clampScroll({ left: 50, top: 50 }, stage, 0.25, viewport)).toEqual({ left: 0, top: 0 });
  });

  it('centres the picture at 100 %', () => {
    expect(centredScroll(picture, 1, false, stage, viewport)).toEqual({ left: 220.5 + 960 - 600, top: 247 + 540 - 400 });
  });

  it('shows a tall picture from 40 px above its top edge, or from the top when it is nearer', () => {
    const tall = { x: 200, y: 72, width: 800, height: 4000 };
    const tallStage = { width: 1200, height: 4224 };
    expect(centredScroll(tall, 1, true, tallStage, viewport).top).toBe(32);
    expect(centredScroll(tall, 0.5, true, tallStage, viewport).top).toBe(0);
  });
});
