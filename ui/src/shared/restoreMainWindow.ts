import { getCurrentWindow } from '../bridge/index.ts';

/**
 * Brings the main window back after a capture. The requests are not awaited; a refused one
 * surfaces as an unhandled rejection, which the page counts.
 */
export function restoreMainWindow(failureMessage = 'Failed to restore main window after capture:'): void {
  try {
    const win = getCurrentWindow();
    void win.show();
    void win.unminimize();
    void win.setFocus();
  } catch (error) {
    console.warn(failureMessage, error);
  }
}
