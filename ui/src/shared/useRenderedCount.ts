import { useEffect, useState } from 'react';

/** Cards put on the page at once: more than a tall window shows. */
export const FIRST_SLICE = 24;
/** Cards added per turn of the page's event loop after that. */
export const NEXT_SLICE = 48;

/**
 * How many of `total` items to render: a first slice at once, then a slice more per turn of the
 * event loop until all are there. A thousand cards built in one go would hold the page, and every
 * capture arriving meanwhile, for a second; in slices the page takes its other work in between.
 */
export function useRenderedCount(total: number): number {
  const [rendered, setRendered] = useState(FIRST_SLICE);
  const behind = rendered < total;
  useEffect(() => {
    if (!behind) return undefined;
    // A timer, not an animation frame: those stop while the window is hidden for a capture.
    const timer = setTimeout(() => setRendered((count) => count + NEXT_SLICE), 0);
    return () => clearTimeout(timer);
  }, [behind, rendered]);
  return Math.min(rendered, total);
}
