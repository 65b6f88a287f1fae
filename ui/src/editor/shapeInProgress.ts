// The shape being drawn, held apart from the editor's state: it changes at every move of a drag,
// and only the layer that shows it needs to hear of that, not the workspace around the stage.

import { useSyncExternalStore } from 'react';
import type { Annotation } from '../shared/annotation/types.ts';

export interface ShapeInProgress {
  get(): Annotation | null;
  set(shape: Annotation | null): void;
  subscribe(listener: () => void): () => void;
}

export function createShapeInProgress(): ShapeInProgress {
  let shape: Annotation | null = null;
  const listeners = new Set<() => void>();
  return {
    get: () => shape,
    set(next) {
      if (next === shape) return;
      shape = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The shape being drawn, re-rendering the caller when it changes. */
export function useShapeInProgress(store: ShapeInProgress): Annotation | null {
  return useSyncExternalStore(store.subscribe, store.get);
}
