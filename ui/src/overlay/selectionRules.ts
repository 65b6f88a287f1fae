import { roundHalfUp, type OverlayGeometry, type Rect, type ScreenPoint } from './overlayGeometry.ts';

/** A pointer this close to the press, in either unit, has not started drawing yet. */
export const MOVE_THRESHOLD = 4;
/** A release farther than this from the press is a drag; closer, a click. */
export const DRAG_RELEASE_THRESHOLD = 6;

/** The payload of "overlay-drag-move": whole screen pixels of the virtual desktop. */
export interface DragMovePayload {
  startX: number;
  startY: number;
  currentX: number;
  currentY: number;
}

/** A point in CSS pixels of one overlay's viewport. */
export interface ClientPoint {
  x: number;
  y: number;
}

/** Whether a point lies more than `limit` from the start on either axis. */
export const isBeyond = (start: ClientPoint, point: ClientPoint, limit: number): boolean =>
  Math.abs(point.x - start.x) > limit || Math.abs(point.y - start.y) > limit;

/** The rectangle two corners span, in screen pixels; its sides may be 0. */
export function spannedRect(a: ScreenPoint, b: ScreenPoint): Rect {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
}

/**
 * A release is a drag when it lies beyond the threshold in screen pixels, or, on the overlay that
 * received the press, in its own CSS pixels (either unit is enough on a scaled monitor).
 */
export function isDragRelease(start: ScreenPoint, end: ScreenPoint, pageStart: ClientPoint | null, client: ClientPoint): boolean {
  if (isBeyond(start, end, DRAG_RELEASE_THRESHOLD)) return true;
  return pageStart !== null && isBeyond(pageStart, client, DRAG_RELEASE_THRESHOLD);
}

/** Whether a screen rectangle lies wholly on this overlay's monitor, its edges included. */
export function containsRect(rect: Rect, geometry: OverlayGeometry): boolean {
  return (
    rect.x >= geometry.screenOffsetX &&
    rect.y >= geometry.screenOffsetY &&
    rect.x + rect.width <= geometry.screenOffsetX + geometry.width &&
    rect.y + rect.height <= geometry.screenOffsetY + geometry.height
  );
}

/** The arguments of "capture_region_to_app": whole pixels, and no side below 1. */
export function captureRequest(rect: Rect): Rect & { copyToCb: true } {
  return {
    x: roundHalfUp(rect.x),
    y: roundHalfUp(rect.y),
    width: Math.max(1, roundHalfUp(rect.width)),
    height: Math.max(1, roundHalfUp(rect.height)),
    copyToCb: true,
  };
}
