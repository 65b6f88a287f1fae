import { roundHalfUp, type Rect, type Size } from './overlayGeometry.ts';

export type FrameHandle = 'move' | 'n' | 's' | 'w' | 'e' | 'nw' | 'ne' | 'sw' | 'se';

export const MIN_REGION_SIDE = 20;

/**
 * The region after dragging one handle (or the whole frame) by dx, dy. An edge dragged past the
 * opposite one turns the rectangle over; each side stays at least `minimum`. Extra fields pass through.
 */
export function resizeRegionByHandle<R extends Rect>(region: R, handle: FrameHandle, dx: number, dy: number, minimum = MIN_REGION_SIDE): R {
  if (handle === 'move') return { ...region, x: region.x + dx, y: region.y + dy };
  const right = region.x + region.width;
  const bottom = region.y + region.height;
  let { x, y, width, height } = region;
  if (handle.includes('w')) {
    x += dx;
    width = right - x;
  } else if (handle.includes('e')) {
    width = right + dx - x;
  }
  if (handle.includes('n')) {
    y += dy;
    height = bottom - y;
  } else if (handle.includes('s')) {
    height = bottom + dy - y;
  }
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
  return { ...region, x, y, width: Math.max(minimum, width), height: Math.max(minimum, height) };
}

/**
 * Fits a region into the bounds: a part past the left or top edge is cut off, a side is cut to what
 * remains up to the right or bottom edge (never below `minimum`), and the rectangle is pulled back inside.
 */
export function clampRegion<R extends Rect>(region: R, bounds: Size, minimum = MIN_REGION_SIDE): R {
  let width = Math.max(minimum, roundHalfUp(region.width));
  let height = Math.max(minimum, roundHalfUp(region.height));
  let x = roundHalfUp(region.x);
  let y = roundHalfUp(region.y);
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  width = Math.max(minimum, Math.min(width, bounds.width - x));
  height = Math.max(minimum, Math.min(height, bounds.height - y));
  x = Math.min(x, Math.max(0, bounds.width - width));
  y = Math.min(y, Math.max(0, bounds.height - height));
  return { ...region, x, y, width, height };
}
