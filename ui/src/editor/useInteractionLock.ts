import { useState } from 'react';
import { createInteractionLock, type InteractionLock } from './interactionLock.ts';

/** One lock for the caller's lifetime; taking or releasing it redraws nothing. */
export function useInteractionLock(): InteractionLock {
  const [lock] = useState(createInteractionLock);
  return lock;
}
