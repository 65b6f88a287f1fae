/** A count of running drags and transforms of annotations; readers ask it when they act. */
export interface InteractionLock {
  isInteractionLocked(): boolean;
  beginInteraction(): void;
  /** Never goes below 0: an end without a begin changes nothing. */
  endInteraction(): void;
}

export function createInteractionLock(): InteractionLock {
  let running = 0;
  return {
    isInteractionLocked: () => running > 0,
    beginInteraction: () => {
      running += 1;
    },
    endInteraction: () => {
      running = Math.max(0, running - 1);
    },
  };
}
