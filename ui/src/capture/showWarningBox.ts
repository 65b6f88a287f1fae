import { message } from '../bridge/index.ts';

/** Tells the user something went less well than asked, without waiting for the box to be closed. */
export function showWarningBox(text: string): void {
  message(text, { kind: 'warning' }).catch((error: unknown) => console.error('Failed to show message box:', error));
}
