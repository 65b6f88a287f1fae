// The canvas view's arithmetic: zoom limits, wheel steps and where the view is scrolled to. The
// view is a window of the viewport's size onto the zoomed stage; `Scroll` is the zoomed stage's
// offset under the viewport's top-left corner, in CSS pixels.
import type { Point, Size } from '../shared/annotation/types.ts';

export const ZOOM_MIN = 0.05;
export const ZOOM_MAX = 16;
/** The zoom bar's zoom-in and zoom-out factor. */
export const ZOOM_STEP = 1.2;
/** Smaller zoom changes are not carried out. */
const ZOOM_EPSILON = 0.0001;
const WHEEL_LINE_PX = 16;
const WHEEL_DELTA_LIMIT = 120;
const WHEEL_ZOOM_RATE = 0.0025;
/** A tall picture's top edge lies this far below the viewport's top after centring. */
const TALL_TOP_GAP = 40;

export interface Scroll {
  left: number;
  top: number;
}

export interface Rect extends Point, Size {}

export function clampZoom(zoom: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

/** The new zoom a request gives, or undefined when it changes nothing worth doing. */
export function nextZoom(current: number, target: number): number | undefined {
  if (!Number.isFinite(target)) return undefined;
  const next = clampZoom(target);
  return Math.abs(next - current) < ZOOM_EPSILON ? undefined : next;
}

/** The farthest the view can be scrolled: the zoomed stage less the viewport, never negative. */
export function maxScroll(stage: Size, zoom: number, viewport: Size): Scroll {
  return { left: Math.max(0, stage.width * zoom - viewport.width), top: Math.max(0, stage.height * zoom - viewport.height) };
}

export function clampScroll(scroll: Scroll, stage: Size, zoom: number, viewport: Size): Scroll {
  const max = maxScroll(stage, zoom, viewport);
  return { left: Math.min(max.left, Math.max(0, scroll.left)), top: Math.min(max.top, Math.max(0, scroll.top)) };
}

/** The scroll that keeps the stage point under `anchor` (an offset in the viewport) in place across a zoom change. */
export function scrollForZoom(scroll: Scroll, from: number, to: number, anchor: Point, stage: Size, viewport: Size): Scroll {
  const point = { x: (scroll.left + anchor.x) / from, y: (scroll.top + anchor.y) / from };
  return clampScroll({ left: point.x * to - anchor.x, top: point.y * to - anchor.y }, stage, to, viewport);
}

/** The scroll that centres the picture at `zoom`; a tall picture is shown from its top edge. */
export function centredScroll(picture: Rect, zoom: number, tall: boolean, stage: Size, viewport: Size): Scroll {
  const left = (picture.x + picture.width / 2) * zoom - viewport.width / 2;
  const top = tall ? picture.y * zoom - TALL_TOP_GAP : (picture.y + picture.height / 2) * zoom - viewport.height / 2;
  return clampScroll({ left, top }, stage, zoom, viewport);
}

/** The stage point shown at an offset of the viewport. */
export function stagePointAt(offset: Point, scroll: Scroll, zoom: number): Point {
  return { x: (scroll.left + offset.x) / zoom, y: (scroll.top + offset.y) / zoom };
}

type WheelLike = Pick<WheelEvent, 'deltaY' | 'deltaMode' | 'ctrlKey' | 'metaKey'>;

/** A wheel turn zooms with Ctrl or Meta held (a pinch on a touchpad arrives so) or in line mode; otherwise it scrolls. */
export function isZoomWheel(event: WheelLike): boolean {
  return event.ctrlKey || event.metaKey || event.deltaMode === 1;
}

/** The zoom factor of one zooming wheel event. */
export function wheelZoomFactor(event: Pick<WheelEvent, 'deltaY' | 'deltaMode'>, pageHeight: number): number {
  const delta = event.deltaMode === 1 ? event.deltaY * WHEEL_LINE_PX : event.deltaMode === 2 ? event.deltaY * pageHeight : event.deltaY;
  const limited = Math.min(WHEEL_DELTA_LIMIT, Math.max(-WHEEL_DELTA_LIMIT, delta));
  return Math.exp(-limited * WHEEL_ZOOM_RATE);
}

/** The zoom as the bars show it: a whole percentage, halves upwards. */
export function zoomPercentage(zoom: number): number {
  return Math.floor(zoom * 100 + 0.5);
}
