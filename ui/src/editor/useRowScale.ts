import { useEffect, useRef, useState, type RefObject } from 'react';
import { nextRowScale } from './rowScale.ts';

// The bar's paddings and a margin stay free of the row.
const RESERVED_WIDTH = 64;

/** Shrinks the row as a whole to fit the bar, measured at most once per frame. */
export function useRowScale(barRef: RefObject<HTMLElement | null>, rowRef: RefObject<HTMLElement | null>): number {
  const [scale, setScale] = useState(1);
  const scaleRef = useRef(1);
  useEffect(() => {
    const bar = barRef.current;
    const row = rowRef.current;
    if (!bar || !row || typeof ResizeObserver === 'undefined') return;
    let frame = 0;
    const measure = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        // The transform leaves the scroll width, the row's natural width, as it is.
        const next = nextRowScale(scaleRef.current, bar.clientWidth - RESERVED_WIDTH, row.scrollWidth);
        scaleRef.current = next;
        setScale(next);
      });
    };
    const observer = new ResizeObserver(measure);
    observer.observe(bar);
    observer.observe(row);
    window.addEventListener('resize', measure);
    measure();
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [barRef, rowRef]);
  return scale;
}
