import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { partsOutside, pixelRectOf, SelectionDim, type PixelRect } from '../../src/overlay/SelectionDim.tsx';
import type { Rect } from '../../src/overlay/overlayGeometry.ts';

const px = (left: number, top: number, right: number, bottom: number): PixelRect => ({ left, top, right, bottom });
const area = (parts: PixelRect[]) => parts.reduce((sum, r) => sum + (r.right - r.left) * (r.bottom - r.top), 0);

/**
 * A canvas of `width` × `height` pixels that keeps how often each pixel was dimmed since it was
 * last cleared, and how many pixels each drawing call touched.
 */
function pixelCanvas(width: number, height: number) {
  const dims = new Uint8Array(width * height);
  const state = { touched: 0, fillStyle: '' };
  const each = (x: number, y: number, w: number, h: number, paint: (at: number) => void) => {
    for (let row = Math.max(0, y); row < Math.min(height, y + h); row++) {
      for (let column = Math.max(0, x); column < Math.min(width, x + w); column++) paint(row * width + column);
    }
    state.touched += Math.max(0, w) * Math.max(0, h);
  };
  const context = {
    set fillStyle(value: string) {
      state.fillStyle = value;
    },
    get fillStyle() {
      return state.fillStyle;
    },
    fillRect: (x: number, y: number, w: number, h: number) => each(x, y, w, h, (at) => (dims[at] = (dims[at] ?? 0) + 1)),
    clearRect: (x: number, y: number, w: number, h: number) => each(x, y, w, h, (at) => (dims[at] = 0)),
  };
  const getContext = vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => context as unknown as CanvasRenderingContext2D);
  onTestFinished(() => getContext.mockRestore());
  return {
    state,
    /** Pixels dimmed other than once outside `hole`, or dimmed at all inside it. */
    wrongPixels(hole: PixelRect) {
      let wrong = 0;
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const inside = x >= hole.left && x < hole.right && y >= hole.top && y < hole.bottom;
          if (dims[y * width + x] !== (inside ? 0 : 1)) wrong++;
        }
      }
      return wrong;
    },
  };
}

describe('the parts of a rectangle outside another', () => {
  it.each<[string, PixelRect, PixelRect, number]>([
    ['none where it lies inside', px(10, 10, 20, 20), px(0, 0, 30, 30), 0],
    ['all of it where they do not meet', px(0, 0, 10, 10), px(20, 20, 30, 30), 1],
    ['all of it beside an empty one', px(0, 0, 10, 10), px(0, 0, 0, 0), 1],
    ['a frame of four around one inside it', px(0, 0, 30, 30), px(10, 10, 20, 20), 4],
    ['one strip past a moved edge', px(0, 0, 25, 20), px(0, 0, 20, 20), 1],
    ['an L past a moved corner', px(0, 0, 25, 25), px(0, 0, 20, 20), 2],
  ])('%s', (_name, a, b, count) => {
    const parts = partsOutside(a, b);
    expect(parts).toHaveLength(count);
    // Together they are exactly what lies in `a` and not in `b`, each pixel once.
    const overlap = Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) * Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));
    expect(area(parts)).toBe(area([a]) - overlap);
  });

  it('rounds a selection of CSS pixels to the device pixels the page places it on', () => {
    expect(pixelRectOf({ x: 10, y: 20, width: 100.4, height: 50.5 }, 1)).toEqual(px(10, 20, 110, 71));
    expect(pixelRectOf({ x: 10.5, y: 20, width: 100, height: 50 }, 2)).toEqual(px(21, 40, 221, 140));
    expect(pixelRectOf({ x: 10, y: 20, width: 0, height: 50 }, 1)).toEqual(px(0, 0, 0, 0));
    expect(pixelRectOf(null, 1)).toEqual(px(0, 0, 0, 0));
  });
});

describe('SelectionDim', () => {
  afterEach(cleanup);

  it('dims every pixel once but the hole through a drag, and draws only what each step changes', () => {
    const [width, height] = [window.innerWidth, window.innerHeight];
    const canvas = pixelCanvas(width, height);
    const { rerender } = render(<SelectionDim hole={null} />);
    expect(canvas.wrongPixels(px(0, 0, 0, 0))).toBe(0);

    // A drag to the lower right, back past its start to the upper left, the quick editor's frame
    // moved by its edge, and the hole gone again.
    const steps: [Rect | null, number][] = [
      [{ x: 100, y: 80, width: 1, height: 1 }, 1],
      [{ x: 100, y: 80, width: 300, height: 200 }, 300 * 200 - 1],
      [{ x: 100, y: 80, width: 305, height: 200 }, 5 * 200],
      [{ x: 100, y: 80, width: 305, height: 204.6 }, 305 * 5],
      [{ x: 40, y: 30, width: 60, height: 50 }, 305 * 205 + 60 * 50],
      [{ x: 70, y: 30, width: 60, height: 50 }, 2 * 30 * 50],
      [null, 60 * 50],
    ];
    for (const [hole, changed] of steps) {
      canvas.state.touched = 0;
      rerender(<SelectionDim hole={hole} />);
      expect(canvas.wrongPixels(pixelRectOf(hole, 1))).toBe(0);
      expect(canvas.state.touched).toBe(changed);
    }
  });

  it('draws the whole canvas again at a new viewport size', () => {
    const canvas = pixelCanvas(window.innerWidth, window.innerHeight);
    const hole = { x: 10, y: 10, width: 20, height: 20 };
    const { getByTestId } = render(<SelectionDim hole={hole} />);
    const element = getByTestId('overlay-dim') as HTMLCanvasElement;
    expect([element.width, element.height]).toEqual([window.innerWidth, window.innerHeight]);
    const before = window.innerWidth;
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: before - 100 });
    onTestFinished(() => {
      Object.defineProperty(window, 'innerWidth', { configurable: true, value: before });
    });
    canvas.state.touched = 0;
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(element.width).toBe(before - 100);
    expect(canvas.state.touched).toBe((before - 100) * window.innerHeight + 20 * 20);
  });
});
