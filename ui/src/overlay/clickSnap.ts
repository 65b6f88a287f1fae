import { emit, invoke } from '../bridge/index.ts';
import { OVERLAY_DRAG_END_EVENT } from './overlayEvents.ts';
import type { Rect, ScreenPoint } from './overlayGeometry.ts';

/** A release that did not move: where it was, in this overlay's CSS pixels and on the screen. */
export interface SnapClick {
  clientX: number;
  clientY: number;
  screen: ScreenPoint;
}

export interface SnapTarget {
  /** Hands a snapped screen rectangle on, exactly as a dragged one. */
  finishSelection(rect: Rect): Promise<void> | void;
}

/**
 * "element": the click took a highlighted element and the gesture stays as that left it;
 * "window" and "failed": the gesture is reset afterwards.
 */
export type SnapOutcome = 'element' | 'window' | 'failed';

/** Turns a click into a selection; it reports its own failures and never rejects. */
export type ClickSnap = (click: SnapClick, target: SnapTarget) => Promise<SnapOutcome>;

const isWhole = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function windowRect(reply: unknown): Rect {
  const { x, y, width, height } = (typeof reply === 'object' && reply !== null ? reply : {}) as Record<string, unknown>;
  if (!isWhole(x) || !isWhole(y) || !isWhole(width) || !isWhole(height)) throw new Error('The window under the point has no rectangle');
  return { x, y, width, height };
}

/** A snap that found nothing to select: the overlays stay open with every gesture ended. */
export async function snapFailed(error: unknown): Promise<SnapOutcome> {
  console.error('Click snap failed to resolve a target:', error);
  await emit(OVERLAY_DRAG_END_EVENT, {});
  return 'failed';
}

/** Snaps a click to the window under it; a failure leaves the overlays open with nothing selected. */
export const snapToWindowAtPoint: ClickSnap = async ({ screen }, target) => {
  try {
    const reply = await invoke('get_window_at_point', { x: screen.x, y: screen.y });
    await target.finishSelection(windowRect(reply));
    return 'window';
  } catch (error) {
    return snapFailed(error);
  }
};
