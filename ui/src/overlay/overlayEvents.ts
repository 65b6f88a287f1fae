// Events between the overlay pages and the main page; every page receives every one, its own included.
export const REGION_CANCELLED_EVENT = 'region-cancelled';
export const SCROLL_WINDOW_CLICKED_EVENT = 'scroll-window-clicked';
export const OVERLAY_DRAG_START_EVENT = 'overlay-drag-start';
export const OVERLAY_DRAG_MOVE_EVENT = 'overlay-drag-move';
export const OVERLAY_DRAG_END_EVENT = 'overlay-drag-end';
/** From the back end, once per overlay window, when a session's overlays are all shown. */
export const OVERLAY_SCREENSHOT_READY_EVENT = 'overlay-screenshot-ready';

/** `restoreMainWindow` is only ever sent as false; without it the main page restores its window. */
/** `sessionId`: the session that was cancelled, when the sender knows it. */
export type RegionCancelledPayload = { sessionId?: number; restoreMainWindow?: false };
