import { failureText } from '../library/failureText.ts';

/** The automatic save's failure being shown, or null. */
export interface AutoSaveFailure {
  /** The back end's whole text of the latest failure. */
  reason: string;
}

let shown: AutoSaveFailure | null = null;
// Causes already shown in this run: a full disk fails every capture, and one banner says it.
const seenCauses = new Set<string>();
const listeners = new Set<() => void>();

const notify = () => {
  for (const listener of [...listeners]) listener();
};

/**
 * What went wrong, without what differs from one capture to the next: "Failed to write file: …
 * /tarnscreenshot_2026-03-07_09-05-02.png: No space left on device" and the next capture's are
 * one cause, "Failed to write file: No space left on device".
 */
export function autoSaveFailureCause(reason: string): string {
  const parts = reason.split(': ');
  return parts.length <= 2 ? reason : `${parts[0]}: ${parts[parts.length - 1]}`;
}

/** Shows the failure unless its cause has been shown already. */
export function reportAutoSaveFailure(error: unknown): void {
  const reason = failureText(error);
  const cause = autoSaveFailureCause(reason);
  if (seenCauses.has(cause)) return;
  seenCauses.add(cause);
  shown = { reason };
  notify();
}

export function dismissAutoSaveFailure(): void {
  if (shown === null) return;
  shown = null;
  notify();
}

export function currentAutoSaveFailure(): AutoSaveFailure | null {
  return shown;
}

export function subscribeAutoSaveFailures(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Forgets what was shown, as at the start of a run. */
export function resetAutoSaveFailuresForTests(): void {
  shown = null;
  seenCauses.clear();
  notify();
}
