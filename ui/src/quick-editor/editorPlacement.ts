import type { Rect } from '../overlay/overlayGeometry.ts';
import type { Size } from '../shared/annotation/types.ts';

const MARGIN = 12;
const GAP = 12;
const MIN_MAX_HEIGHT = 46;
/** The toolbar's size before it has been measured. */
export const ASSUMED_TOOLBAR: Size = { width: 760, height: 48 };

export const SAVE_MENU_WIDTH = 148;
const SAVE_MENU_HEIGHT = 42;
const SAVE_MENU_MARGIN = 8;

const TEXT_FORM_RESERVE_X = 540;
const TEXT_FORM_RESERVE_Y = 280;

/** low when high < low, else v kept within low … high. */
export const clamp = (v: number, low: number, high: number): number => (high < low ? low : Math.min(Math.max(v, low), high));

export interface ToolbarPlace {
  left: number;
  top: number;
  width: number;
  maxHeight: number;
}

/** Under the region when it fits, else above it, else pushed inside the window's margin. */
export function placeToolbar(region: Rect, view: Size, measured: Size): ToolbarPlace {
  const width = Math.min(measured.width, Math.max(1, view.width - 2 * MARGIN));
  const left = clamp(region.x, MARGIN, view.width - width - MARGIN);
  const below = region.y + region.height + GAP;
  const above = region.y - measured.height - GAP;
  const lowest = view.height - measured.height - MARGIN;
  let top: number;
  if (below + measured.height <= view.height - MARGIN) top = below;
  else if (above >= MARGIN) top = above;
  else top = clamp(above, MARGIN, lowest);
  return { left, top: clamp(top, MARGIN, lowest), width, maxHeight: Math.max(MIN_MAX_HEIGHT, view.height - 2 * MARGIN) };
}

/**
 * Under the arrow half, right-aligned with it, or above it when there is no room below; above the
 * toolbar's first row (`firstRowTop`) when the toolbar has wrapped, so that it covers no other row.
 */
export function placeSaveMenu(arrow: Pick<DOMRect, 'top' | 'right' | 'bottom'>, view: Size, firstRowTop = arrow.top): { left: number; top: number } {
  const left = Math.max(SAVE_MENU_MARGIN, Math.min(arrow.right - SAVE_MENU_WIDTH, view.width - SAVE_MENU_WIDTH - SAVE_MENU_MARGIN));
  const fitsBelow = arrow.bottom + SAVE_MENU_MARGIN + SAVE_MENU_HEIGHT <= view.height - SAVE_MENU_MARGIN;
  const ceiling = Math.min(arrow.top, firstRowTop);
  const top = fitsBelow ? arrow.bottom + SAVE_MENU_MARGIN : Math.max(SAVE_MENU_MARGIN, ceiling - SAVE_MENU_HEIGHT - SAVE_MENU_MARGIN);
  return { left, top };
}

export function placeTextForm(screenX: number, screenY: number, view: Size): { left: number; top: number } {
  return {
    left: Math.min(Math.max(MARGIN, screenX), Math.max(MARGIN, view.width - TEXT_FORM_RESERVE_X)),
    top: Math.min(Math.max(MARGIN, screenY), Math.max(MARGIN, view.height - TEXT_FORM_RESERVE_Y)),
  };
}
