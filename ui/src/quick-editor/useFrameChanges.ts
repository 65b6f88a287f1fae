import { useEffect, useRef } from 'react';
import type { Rect } from '../overlay/overlayGeometry.ts';

/** x and y to whole pixels, width and height to whole pixels of at least 1. */
export const roundRegion = (r: Rect): Rect => ({
  x: Math.round(r.x),
  y: Math.round(r.y),
  width: Math.max(1, Math.round(r.width)),
  height: Math.max(1, Math.round(r.height)),
});

export interface FrameChanges {
  /** Takes a rectangle the frame reported; the newest one is applied at the next animation frame. */
  schedule(next: Rect): void;
  /** Drops a change still waiting. */
  cancel(): void;
}

/** Applies the frame's rectangles at most once per animation frame, the newest one only. */
export function useFrameChanges(apply: (next: Rect) => void): FrameChanges {
  const pending = useRef<Rect | null>(null);
  const frame = useRef<number | null>(null);
  const applyRef = useRef(apply);
  useEffect(() => {
    applyRef.current = apply;
  });

  const cancel = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    pending.current = null;
  };
  useEffect(() => cancel, []);

  const schedule = (next: Rect) => {
    pending.current = roundRegion(next);
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const change = pending.current;
      pending.current = null;
      if (change) applyRef.current(change);
    });
  };
  return { schedule, cancel };
}
