/** Resolves at the next display frame, so an export never runs inside the event that caused it. */
export function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}
