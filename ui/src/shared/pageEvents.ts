// Events between the main page's own components, dispatched on its window.

/** Detail: a finished `Screenshot` (the scrolling hand-over). */
export const SCREENSHOT_CAPTURED_EVENT = 'screenshot-captured';
/** No detail: asks the workspace's capture flow to open the window picker. */
export const OPEN_WINDOW_SELECTOR_EVENT = 'tarn-open-window-selector';
