import { message } from '../bridge/index.ts';

/** Shows a failure to the user without waiting for the box to be closed. */
export function showErrorBox(text: string): void {
  message(text, { kind: 'error' }).catch((error: unknown) => console.error('Failed to show message box:', error));
}
