import { describe, expect, it } from 'vitest';
import type { DetectedElement } from '../../src/overlay/detectedElement.ts';
import { chooseSnapCandidate, overlapsMonitor, toDetectedElement } from '../../src/overlay/snapCandidate.ts';
import type { OverlayGeometry } from '../../src/overlay/overlayGeometry.ts';

const VIEWPORT = { innerWidth: 1920, innerHeight: 1080 };

/** A candidate on an unscaled overlay at the screen's origin: CSS and screen pixels agree. */
const el = (type: string, x: number, y: number, width: number, height: number): DetectedElement => ({
  x,
  y,
  width,
  height,
  screenX: x,
  screenY: y,
  screenWidth: width,
  screenHeight: height,
  name: `${type} ${width}x${height}`,
  type,
});

const choose = (...candidates: DetectedElement[]) => chooseSnapCandidate(candidates, VIEWPORT)?.name ?? null;

describe('chooseSnapCandidate', () => {
  const window = el('Window', -8, -8, 1936, 1048);
  const edit = el('Edit', 300, 300, 200, 20);

  it('trades a tiny best for a container that holds it, up to 80 times its area', () => {
    expect(choose(window, el('Group', 200, 200, 500, 400), edit)).toBe('Group 500x400');
    expect(choose(window, el('Group', 200, 200, 800, 600), edit)).toBe('Edit 200x20');
  });

  it.each([
    ['a pane', el('Pane', 290, 290, 300, 100), 'Edit 200x20'],
    ['a window', el('window', 290, 290, 300, 100), 'Edit 200x20'],
    ['a custom element', el('Custom', 290, 290, 300, 100), 'Edit 200x20'],
    ['a near-full list', el('List', 0, 0, 1900, 1000), 'Edit 200x20'],
    ['a group of the same rectangle', el('Group', 300, 300, 200, 20), 'Group 200x20'],
    // Not containers: from 3 times the area on (text strips score worse than the Edit, so only
    // the trade can choose them).
    ['a text strip of 3 times the area', el('Text', 300, 300, 600, 20), 'Text 600x20'],
    ['a text strip just under 3 times', el('Text', 300, 300, 599, 20), 'Edit 200x20'],
    ['an edge 2 px inside', el('Group', 302, 300, 198, 100), 'Group 198x100'],
    ['an edge 3 px inside', el('Group', 303, 300, 197, 100), 'Edit 200x20'],
  ])('with %s around the tiny best', (_name, outer, expected) => {
    expect(choose(edit, outer)).toBe(expected);
  });

  it('keeps the received order for equal scores, and takes the first unscored on an empty viewport', () => {
    const a = { ...el('Edit', 0, 0, 300, 300), name: 'first' };
    const b = { ...el('Edit', 500, 500, 300, 300), name: 'second' };
    expect(choose(a, b)).toBe('first');
    expect(chooseSnapCandidate([window, edit], { innerWidth: 0, innerHeight: 1080 })).toBe(window);
    expect(chooseSnapCandidate([], VIEWPORT)).toBeNull();
  });
});

describe('conversion and the monitor filter', () => {
  const geometry: OverlayGeometry = { width: 1536, height: 1152, screenOffsetX: -1920, screenOffsetY: 0, scaleX: 1.5, scaleY: 1.5 };

  it('turns screen pixels into this overlay’s CSS pixels and keeps the screen rectangle', () => {
    expect(toDetectedElement({ x: -1920 - 30, y: 15, width: 300, height: 150, name: 'OK', type: 'Button' }, geometry)).toEqual({
      x: -20,
      y: 10,
      width: 200,
      height: 100,
      screenX: -1950,
      screenY: 15,
      screenWidth: 300,
      screenHeight: 150,
      name: 'OK',
      type: 'Button',
    });
  });

  it.each([
    ['inside', -1000, 100, 100, 100, true],
    ['spanning into the next monitor', -500, 100, 400, 100, true],
    ['touching the right edge only', -384, 100, 384, 100, false],
    ['touching the left edge only', -2000, 100, 80, 100, false],
    ['below the monitor', -1000, 1152, 100, 100, false],
  ])('%s', (_name, x, y, width, height, kept) => {
    const element = toDetectedElement({ x, y, width, height, name: '', type: 'Pane' }, geometry);
    expect(overlapsMonitor(element, geometry)).toBe(kept);
  });
});
