import type { MouseEvent } from 'react';
import { getCurrentWindow } from '../../bridge/index.ts';

/** Marks an element whose own surface moves the window; its children are not part of it. */
export const dragRegionProps = { 'data-tarn-drag-region': '' } as const;

/**
 * A primary press on a marked element starts moving the window, a double click toggles its
 * size. The press counts only when the marked element itself is the target, so buttons, the
 * logo and other unmarked children keep their own clicks.
 */
export function handleDragRegionMouseDown(event: MouseEvent): void {
  if (event.button !== 0) return;
  const target = event.target;
  if (!(target instanceof Element) || !target.hasAttribute('data-tarn-drag-region')) return;
  const win = getCurrentWindow();
  // Refused requests are left to the page's unhandled-rejection counter.
  if (event.detail === 2) void win.toggleMaximize();
  else void win.startDragging();
}
