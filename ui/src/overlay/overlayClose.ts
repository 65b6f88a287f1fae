import { emit, getCurrentWindow, invoke, NO_ANSWER } from '../bridge/index.ts';
import type { ScreenPoint } from './overlayGeometry.ts';
import { overlaySessionArgs } from './overlaySession.ts';
import {
  OVERLAY_DRAG_END_EVENT,
  REGION_CANCELLED_EVENT,
  SCROLL_WINDOW_CLICKED_EVENT,
  type RegionCancelledPayload,
} from './overlayEvents.ts';

export interface EditorCloseOptions {
  /** After a copy the main window stays where it is. */
  stayInBackground?: boolean;
}

/**
 * Ends the session for every overlay. On success the back end destroys this window too, so the
 * answer may never come; if it refuses, this window at least closes itself. Never rejects.
 */
export async function closeOverlays(): Promise<void> {
  try {
    await invoke('close_overlay_windows', overlaySessionArgs());
  } catch (error) {
    // Closed with the others before the answer came: what was asked is done.
    if (error === NO_ANSWER) return;
    console.error('Failed to close all overlay windows:', error);
    try {
      await getCurrentWindow().close();
    } catch (closeError) {
      console.error('Failed to close current overlay window:', closeError);
    }
  }
}

/**
 * Ends the selection from any overlay. Every overlay drops its gesture first; the overlays close
 * even when an emit is refused, and the refusal is passed on afterwards.
 */
export async function cancelSelection(): Promise<void> {
  try {
    await emit(OVERLAY_DRAG_END_EVENT, {});
    await emit(REGION_CANCELLED_EVENT, overlaySessionArgs());
  } finally {
    await closeOverlays();
  }
}

/** The quick editor's own close; no gesture is running then, so no drag end is sent. */
export async function closeFromEditor(options?: EditorCloseOptions): Promise<void> {
  const payload: RegionCancelledPayload = { ...overlaySessionArgs(), ...(options?.stayInBackground === true ? { restoreMainWindow: false } : {}) };
  try {
    await emit(REGION_CANCELLED_EVENT, payload);
  } finally {
    await closeOverlays();
  }
}

/**
 * Tells the back end that the quick editor's Copy hands the picture over (true), or has failed
 * and the editor stays open (false): a region key pressed meanwhile is the next capture, begun
 * once this selection has closed; at any other time such a press is ignored. Never rejects.
 */
export async function tellCopyHandingOver(handingOver: boolean): Promise<void> {
  try {
    await invoke('set_overlay_copy_handing_over', { ...overlaySessionArgs(), handingOver });
  } catch (error) {
    console.error('Failed to tell the copy hand-over:', error);
  }
}

/** Hands the clicked point to the main page, which finds the window there and scrolls it. */
export async function sendScrollTarget(point: ScreenPoint): Promise<void> {
  await emit(SCROLL_WINDOW_CLICKED_EVENT, { x: point.x, y: point.y });
  await closeOverlays();
}
