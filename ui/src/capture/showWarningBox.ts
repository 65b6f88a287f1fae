import { message } from '../bridge/index.ts';

/** Tells the user something went less well than asked, without waiting for the box to be closed. */
export function showWarningBox(text: string, title?: string): void {
  message(text, title === undefined ? { kind: 'warning' } : { kind: 'warning', title }).catch((error: unknown) => console.error('Failed to show message box:', error));
}
