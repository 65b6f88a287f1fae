import { createSingleFlight } from '../app/singleFlight.ts';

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

/** Debounced, single-flight library writes: a burst of changes costs one write, never two at once. */
export function createLibraryWriter(write: () => Promise<void>): LibraryWriter {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const flight = createSingleFlight(write, (error) => console.error('Failed to persist screenshot library:', error));
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  const flush = () => {
    cancel();
    flight.run();
  };
  return {
    schedule(delayMs) {
      cancel();
      timer = setTimeout(() => {
        timer = undefined;
        flight.run();
      }, delayMs);
    },
    flush,
    flushAndSettle() {
      flush();
      return flight.settled();
    },
    dispose() {
      cancel();
      flight.dispose();
    },
  };
}
