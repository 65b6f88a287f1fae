import { useEffect, useState, type ComponentType } from 'react';
import { afterFirstPaint } from './afterFirstPaint.ts';

// Components of any props, as React's own typing has them; T keeps the real ones.
type AnyComponent = ComponentType<any>;

/**
 * A component kept in a chunk of its own. It is shown only once loaded, never through a Suspense
 * fallback: React holds back the content that replaces a fallback, which would delay the paint.
 */
export interface LazyPart<T extends AnyComponent> {
  /** Loads the chunk once; later calls share the first load, and a failed load may be tried again. */
  load(): Promise<T>;
  /** The component once loaded, else null. */
  loaded(): T | null;
}

export function lazyPart<M, T extends AnyComponent>(importChunk: () => Promise<M>, pick: (module: M) => T): LazyPart<T> {
  let component: T | null = null;
  let loading: Promise<T> | null = null;
  return {
    load: () =>
      (loading ??= importChunk().then(
        (module) => (component = pick(module)),
        (error: unknown) => {
          loading = null;
          throw error;
        },
      )),
    loaded: () => component,
  };
}

/**
 * The part's component once loaded, else null. It loads right after the caller's first paint, so
 * it is at hand when wanted without delaying that paint, or at once when `isNeeded` comes first.
 * A chunk that fails to load is left to the page's unhandled-rejection report.
 */
export function useLazyPart<T extends AnyComponent>(part: LazyPart<T>, isNeeded: boolean): T | null {
  const [component, setComponent] = useState<T | null>(part.loaded);
  const [isPainted, setIsPainted] = useState(false);
  useEffect(() => afterFirstPaint(() => setIsPainted(true)), []);
  const start = isNeeded || isPainted;
  useEffect(() => {
    if (!start || component) return;
    let live = true;
    void part.load().then((loaded) => {
      if (live) setComponent(() => loaded);
    });
    return () => {
      live = false;
    };
  }, [part, start, component]);
  return component;
}
