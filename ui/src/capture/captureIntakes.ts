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
