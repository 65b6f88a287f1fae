import { describeError } from '../../shared/describeError.ts';

/** What the picker says of a window that is minimised: on X11 it has no pixels to take. */
export const RESTORE_TO_CAPTURE_TEXT = 'Restore this window to capture it';

/** Whether a window capture failed only because the window is minimised (the back end's words). */
export function failedAsMinimized(error: unknown): boolean {
  return describeError(error).includes('is minimized');
}
