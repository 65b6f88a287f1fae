import { createSingleFlight } from '../shared/singleFlight.ts';

export interface LibraryWriter {
  /** (Re)starts the quiet time; the write runs when it ends. */
  schedule(delayMs: number): void;
  /** Cancels the quiet time and writes at once. */
  flush(): void;
  /** Flushes and resolves once that write and any it was queued behind have ended, failed or not. */
  flushAndSettle(): Promise<void>;
  /** Cancels a pending write; no further writes start. */
  dispose(): void;
}

/**
 * How long after a failed write the writer tries again by itself, one step longer after each
 * failure in a row. The pictures a failed write left in the folder are then listed as soon as the
 * disk takes the manifest again, not only at the next change.
 */
export const LIBRARY_RETRY_DELAYS_MS: readonly number[] = [2000, 5000, 15000, 30000];

/**
 * Debounced, single-flight library writes: a burst of changes costs one write, never two at once.
 * A failed write is tried again until one succeeds.
 */
export function createLibraryWriter(write: () => Promise<void>, retryDelaysMs: readonly number[] = LIBRARY_RETRY_DELAYS_MS): LibraryWriter {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let failures = 0;
  let disposed = false;
  const flight = createSingleFlight(
    async () => {
      await write();
      failures = 0;
    },
    (error) => {
      console.error('Failed to persist screenshot library:', error);
      const delay = retryDelaysMs[Math.min(failures, retryDelaysMs.length - 1)];
      failures += 1;
      // A change meanwhile has scheduled its own write, which tries as well.
      if (!disposed && delay !== undefined && timer === undefined) schedule(delay);
    },
  );
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  const flush = () => {
    cancel();
    flight.run();
  };
  function schedule(delayMs: number) {
    cancel();
    timer = setTimeout(() => {
      timer = undefined;
      flight.run();
    }, delayMs);
  }
  return {
    schedule,
    flush,
    flushAndSettle() {
      flush();
      return flight.settled();
    },
    dispose() {
      disposed = true;
      cancel();
      flight.dispose();
    },
  };
}
