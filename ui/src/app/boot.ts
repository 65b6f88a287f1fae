import { recordDiagnosticEvent } from '../settings/diagnostics.ts';
import { makeBackgroundTransparent } from './transparentBackground.ts';

/** Page-wide set-up, once per window before anything renders. Only the kind of failure is counted. */
export function installPageHooks(): void {
  makeBackgroundTransparent();
  window.addEventListener('error', () => recordDiagnosticEvent('frontend_error'));
  window.addEventListener('unhandledrejection', () => recordDiagnosticEvent('unhandled_rejection'));
}
