import { invoke, isHostAvailable } from '../bridge/index.ts';

/** The kinds the pages count; the back end records the other two itself. */
export type DiagnosticEventKind =
  | 'frontend_error'
  | 'unhandled_rejection'
  | 'capture_failed'
  | 'clipboard_failed'
  | 'update_failed'
  | 'settings_failed';

/** Counts one occurrence. Fire and forget: diagnostics never report their own failures. */
export function recordDiagnosticEvent(kind: DiagnosticEventKind): void {
  if (!isHostAvailable()) return;
  invoke('record_diagnostic_event', { event: kind }).catch(() => undefined);
}
