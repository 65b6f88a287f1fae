import type { NewScreenshot } from './screenshot.ts';

/**
 * Captures the page has received but not yet added to the store. The library written before the
 * program quits must wait for them, or a picture taken just before Quit would be left out.
 */
const pending = new Set<Promise<unknown>>();

/** Counts `work` as a capture on its way into the store until it ends; answers `work` itself. */
export function trackCaptureIntake<T>(work: Promise<T>): Promise<T> {
  pending.add(work);
  const done = () => void pending.delete(work);
  work.then(done, done);
  return work;
}

/** Resolves once no capture is on its way into the store, including ones that arrive meanwhile. */
export async function captureIntakesSettled(): Promise<void> {
  while (pending.size > 0) await Promise.allSettled([...pending]);
}

type ArrivalListener = (screenshot: NewScreenshot) => void;
const arrivalListeners = new Set<ArrivalListener>();

/**
 * Tells the library that a capture has arrived, before its clipboard copy and before it is in the
 * store, so its picture goes to disk without waiting for either.
 */
export function announceCaptureArrival(screenshot: NewScreenshot): void {
  for (const listener of [...arrivalListeners]) {
    try {
      listener(screenshot);
    } catch (error) {
      console.error('Failed to take in an arriving capture:', error);
    }
  }
}

/** Calls `listener` with every capture announced from now on; answers a function that stops it. */
export function listenForCaptureArrivals(listener: ArrivalListener): () => void {
  arrivalListeners.add(listener);
  return () => void arrivalListeners.delete(listener);
}
