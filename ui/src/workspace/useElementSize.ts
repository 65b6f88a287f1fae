import { useEffect, useRef, useState, type RefObject } from 'react';
import { defaultCanvasSize } from '../shared/annotation/placement.ts';
import type { Size } from '../shared/annotation/types.ts';

/** The element's content-box size as last observed; 800 × 600 until first measured. */
export function useElementSize<T extends HTMLElement>(): [RefObject<T | null>, Size] {
  const ref = useRef<T>(null);
  const [size, setSize] = useState<Size>(defaultCanvasSize);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(([entry]) => {
      if (!entry) return;
      const { width, height } = entry.contentRect;
      setSize((current) => (current.width === width && current.height === height ? current : { width, height }));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, size];
}
