import { invoke } from '../bridge/index.ts';

/**
 * The back end ends a pause by itself unless it is renewed within its lease (10 s), so a page
 * that goes away, hangs or loses track cannot leave the global shortcuts off.
 */
export const PAUSE_RENEW_MS = 3000;

let holders = 0;
let renewal: ReturnType<typeof setInterval> | undefined;

function send(paused: boolean) {
  invoke('set_global_shortcuts_paused', { paused }).catch((error: unknown) =>
    console.warn(paused ? 'Failed to pause the global shortcuts:' : 'Failed to resume the global shortcuts:', error),
  );
}

/**
 * Holds the global shortcuts paused, so that a combination that is one of them reaches the page
 * instead of starting a capture; several holders share one pause. Returns the release, which
 * may be called more than once.
 */
export function holdShortcutPause(): () => void {
  holders += 1;
  if (holders === 1) {
    send(true);
    renewal = setInterval(() => send(true), PAUSE_RENEW_MS);
  }
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holders -= 1;
    if (holders > 0) return;
    clearInterval(renewal);
    renewal = undefined;
    send(false);
  };
}
