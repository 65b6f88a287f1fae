import { createContext, useContext, useEffect, useLayoutEffect, useRef } from 'react';
import { createInputRoad, type InputRoad, type KeyTaker } from './inputRoad.ts';

/** The main page's road; a part shown alone (a test, a harness) shares this default one. */
export const InputRoadContext = createContext<InputRoad>(createInputRoad());

export function useInputRoad(): InputRoad {
  return useContext(InputRoadContext);
}

/**
 * Lays a layer on the road while `open`: it gets keys before anything under it, and the workspace
 * gets none while it lies there. Opened later, it lies above those opened before.
 */
export function useInputLayer(open: boolean, takeKey?: KeyTaker, element?: () => Element | null): void {
  const road = useInputRoad();
  const latest = useRef({ takeKey, element });
  useLayoutEffect(() => {
    latest.current = { takeKey, element };
  });
  // A layout effect: laid before the next key press can arrive.
  useLayoutEffect(() => {
    if (!open) return;
    return road.addLayer({
      takeKey: (event) => latest.current.takeKey?.(event) ?? false,
      element: () => latest.current.element?.() ?? null,
    });
  }, [open, road]);
}

/** Adds a taker of the workspace's own keys for the life of the component. */
export function useWorkspaceKeys(takeKey: KeyTaker): void {
  const road = useInputRoad();
  const latest = useRef(takeKey);
  useLayoutEffect(() => {
    latest.current = takeKey;
  });
  useEffect(() => road.addWorkspaceKeys((event) => latest.current(event)), [road]);
}
