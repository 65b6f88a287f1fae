import { createSingleFlight } from '../shared/singleFlight.ts';
import type { Annotation } from '../shared/annotation/types.ts';
import type { Rect } from '../overlay/overlayGeometry.ts';

export const LIVE_COPY_DELAY_MS = 80;

/** What the clipboard should hold, as text: the rounded region and the annotations. */
export function clipboardSignature(annotations: readonly Annotation[], region: Rect): string {
  const { x, y, width, height } = region;
  return JSON.stringify({ region: { x: Math.round(x), y: Math.round(y), width: Math.round(width), height: Math.round(height) }, annotations });
}

export const shouldResyncClipboard = (previous: string | null, current: string, ready: boolean): boolean =>
  ready && previous !== null && previous !== current;

export interface LiveClipboard {
  /**
   * Called whenever the signature or the ready state may have changed; `opening` is the state the
   * editor opened with, null while it stands by.
   */
  observe(signature: string, ready: boolean, opening: string | null): void;
  dispose(): void;
}

/**
 * Keeps the clipboard following the editor: a copy 80 ms after the last change, never two at
 * once; a change during a copy gives one more copy after it. The state the editor opened with
 * (its region as placed, nothing drawn) never copies; none is known while it stands by, and
 * nothing copies then. A change made while the picture is not ready, before it first came as
 * well, is copied once it is: the comparison is with what the clipboard was last given, not with
 * the last state seen. Copy's own write does not pass through here, so a live copy under way
 * never stands in for it.
 */
export function createLiveClipboard(copy: () => Promise<void>): LiveClipboard {
  let seen: string | null = null;
  let seenReady: boolean | null = null;
  // The state the clipboard was last given: the opening one, then each one a copy started on.
  // Taken from the opening, not from the state when the picture first comes: a frame widened or
  // a shape drawn before that, as on a busy machine, would count as given and never be copied.
  let given: string | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const flight = createSingleFlight(
    async () => {
      // A run that finds the picture not ready leaves the change to the moment it is.
      if (!seenReady) return;
      given = seen;
      await copy();
    },
    (error) => console.error('Quick annotate live clipboard sync failed:', error),
  );

  return {
    observe(signature, ready, opening) {
      if (given === null && opening !== null) given = opening;
      if (signature === seen && ready === seenReady) return;
      seen = signature;
      seenReady = ready;
      if (timer !== undefined) clearTimeout(timer);
      timer = undefined;
      if (!shouldResyncClipboard(given, signature, ready)) return;
      timer = setTimeout(() => {
        timer = undefined;
        flight.run();
      }, LIVE_COPY_DELAY_MS);
    },
    dispose() {
      if (timer !== undefined) clearTimeout(timer);
      flight.dispose();
    },
  };
}
