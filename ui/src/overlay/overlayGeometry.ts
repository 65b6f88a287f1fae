/** A point in screen pixels of the virtual desktop, the unit of the back end and of page-to-page events. */
export interface ScreenPoint {
  x: number;
  y: number;
}

/** A rectangle; screen pixels or this overlay's CSS pixels, as the name of the value says. */
export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

/** One overlay's place on the screen; built whenever it is needed, since the viewport can change. */
export interface OverlayGeometry {
  /** As the back end reported it; 0 until known. */
  width: number;
  height: number;
  screenOffsetX: number;
  screenOffsetY: number;
  /** Screen pixels per CSS pixel. */
  scaleX: number;
  scaleY: number;
}

/** What the geometry reads of the web view, at the moment it is built. */
export interface Viewport {
  innerWidth: number;
  innerHeight: number;
  devicePixelRatio?: number;
}

/** Nearest whole number, halves toward positive infinity (so -2.5 gives -2); -0.5 gives 0, not -0. */
export const roundHalfUp = (value: number): number => Math.round(value) + 0;

export function overlayGeometry(size: Size, offset: ScreenPoint, viewport: Viewport = window): OverlayGeometry {
  // Before the back end has told the size, the web view's own ratio is the best guess.
  const fallback = viewport.devicePixelRatio || 1;
  const scale = (reported: number, inner: number) => (reported > 0 ? reported / Math.max(inner, 1) : fallback);
  return {
    width: size.width,
    height: size.height,
    screenOffsetX: offset.x,
    screenOffsetY: offset.y,
    scaleX: scale(size.width, viewport.innerWidth),
    scaleY: scale(size.height, viewport.innerHeight),
  };
}

/** Client coordinates may lie outside the viewport while a held button drags the pointer elsewhere. */
export function toScreenPoint(geometry: OverlayGeometry, clientX: number, clientY: number): ScreenPoint {
  return {
    x: geometry.screenOffsetX + roundHalfUp(clientX * geometry.scaleX),
    y: geometry.screenOffsetY + roundHalfUp(clientY * geometry.scaleY),
  };
}

/**
 * The part of a screen rectangle on this overlay, in its CSS pixels, unrounded; null when none.
 * The overlay holds its left and top edges but not its right and bottom ones.
 */
export function clipToOverlay(rect: Rect, geometry: OverlayGeometry): Rect | null {
  const { screenOffsetX: ox, screenOffsetY: oy, scaleX, scaleY } = geometry;
  const left = Math.max(rect.x, ox);
  const top = Math.max(rect.y, oy);
  const right = Math.min(rect.x + rect.width, ox + geometry.width);
  const bottom = Math.min(rect.y + rect.height, oy + geometry.height);
  if (left >= right || top >= bottom) return null;
  return { x: (left - ox) / scaleX, y: (top - oy) / scaleY, width: (right - left) / scaleX, height: (bottom - top) / scaleY };
}
