import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Rect } from './overlayGeometry.ts';
import { DIM } from './overlayStyle.ts';

/** A rectangle of device pixels by its edges, each a whole pixel. */
export interface PixelRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const NO_HOLE: PixelRect = { left: 0, top: 0, right: 0, bottom: 0 };

const isEmpty = (r: PixelRect) => r.right <= r.left || r.bottom <= r.top;

/** The device pixels a rectangle of CSS pixels covers, its edges rounded as the page places boxes. */
export function pixelRectOf(rect: Rect | null, ratio: number): PixelRect {
  if (rect === null || !(rect.width > 0 && rect.height > 0)) return NO_HOLE;
  const pixels = {
    left: Math.round(rect.x * ratio),
    top: Math.round(rect.y * ratio),
    right: Math.round((rect.x + rect.width) * ratio),
    bottom: Math.round((rect.y + rect.height) * ratio),
  };
  return isEmpty(pixels) ? NO_HOLE : pixels;
}

/** The parts of `a` that lie outside `b`: at most four rectangles, none overlapping. */
export function partsOutside(a: PixelRect, b: PixelRect): PixelRect[] {
  if (isEmpty(a)) return [];
  const top = Math.max(a.top, b.top);
  const bottom = Math.min(a.bottom, b.bottom);
  const left = Math.max(a.left, b.left);
  const right = Math.min(a.right, b.right);
  if (isEmpty(b) || top >= bottom || left >= right) return [a];
  const parts = [
    { left: a.left, top: a.top, right: a.right, bottom: top },
    { left: a.left, top: bottom, right: a.right, bottom: a.bottom },
    { left: a.left, top, right: left, bottom },
    { left: right, top, right: a.right, bottom },
  ];
  return parts.filter((part) => !isEmpty(part));
}

export interface SelectionDimProps {
  /** What stays undimmed, in CSS pixels; null dims the whole viewport. */
  hole: Rect | null;
}

const viewSize = () => ({ width: window.innerWidth, height: window.innerHeight });

const holeText = (hole: PixelRect) => (isEmpty(hole) ? 'none' : `${hole.left},${hole.top},${hole.right},${hole.bottom}`);

/**
 * The dim over the frozen picture, with the selection (or the quick editor's region) left clear.
 * Drawn into a canvas of its own and, as the hole changes, only where the hole was or now is: the
 * page repaints those strips, not the whole viewport, so a frame of a drag costs about its edges.
 * The web view draws without a GPU, where a full-viewport repaint costs each frame tens of ms.
 */
export function SelectionDim({ hole }: SelectionDimProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  // What the canvas shows now, and at which size; null before its first drawing.
  const drawn = useRef<{ hole: PixelRect; width: number; height: number } | null>(null);
  const [view, setView] = useState(viewSize);
  const ratio = window.devicePixelRatio || 1;
  const next = pixelRectOf(hole, ratio);
  const width = Math.round(view.width * ratio);
  const height = Math.round(view.height * ratio);

  useLayoutEffect(() => {
    const element = canvas.current;
    const context = element?.getContext('2d');
    if (!element || !context) return;
    const fill = (r: PixelRect) => context.fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const clear = (r: PixelRect) => context.clearRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const before = drawn.current;
    const resized = before === null || before.width !== width || before.height !== height;
    // A new size clears the canvas, and its drawing state with it.
    if (resized) {
      element.width = width;
      element.height = height;
    }
    context.fillStyle = DIM;
    if (resized) {
      fill({ left: 0, top: 0, right: width, bottom: height });
      clear(next);
    } else {
      // Each pixel is dimmed once, where it was clear, so no part darkens twice.
      for (const part of partsOutside(before.hole, next)) fill(part);
      for (const part of partsOutside(next, before.hole)) clear(part);
    }
    drawn.current = { hole: next, width, height };
  }, [next.left, next.top, next.right, next.bottom, width, height]);

  useEffect(() => {
    const onResize = () => setView(viewSize());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  return (
    <canvas
      ref={canvas}
      data-testid="overlay-dim"
      data-hole={holeText(next)}
      style={{ position: 'fixed', top: 0, left: 0, width: '100%', height: '100%', display: 'block', pointerEvents: 'none', zIndex: 5 }}
    />
  );
}
