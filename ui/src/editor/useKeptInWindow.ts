import { useLayoutEffect, useRef, useState } from 'react';
import type { Size } from '../shared/annotation/types.ts';

export interface Place {
  left: number;
  top: number;
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const meets = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/**
 * Moves a box of `size` at `place` up and left until it ends `margin` inside the window, never
 * past the top-left margin; when it would then lie over `avoid`, it goes above that box, or below
 * it, where either fits.
 */
export function keepInWindow(place: Place, size: Size, view: Size, avoid: Box | null = null, margin = 12): Place {
  const left = Math.max(margin, Math.min(place.left, view.width - size.width - margin));
  const top = Math.max(margin, Math.min(place.top, view.height - size.height - margin));
  if (!avoid || !meets({ left, top, right: left + size.width, bottom: top + size.height }, avoid)) return { left, top };
  const above = avoid.top - margin - size.height;
  if (above >= margin) return { left, top: above };
  const below = avoid.bottom + margin;
  if (below + size.height <= view.height - margin) return { left, top: below };
  return { left, top };
}

/**
 * A floating form's place, corrected by its own drawn size: the fixed reserves its caller places
 * it by are only estimates, and a form taller than them would reach past the window's edge.
 * `avoid` names a box (a toolbar) the form must not be drawn over.
 */
export function useKeptInWindow<T extends HTMLElement>(place: Place, view: Size, avoid?: () => Box | null) {
  const ref = useRef<T>(null);
  const [size, setSize] = useState<Size | null>(null);
  const [avoided, setAvoided] = useState<Box | null>(null);
  const avoidRef = useRef(avoid);
  avoidRef.current = avoid;
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      setSize((last) =>
        last && last.width === element.offsetWidth && last.height === element.offsetHeight ? last : { width: element.offsetWidth, height: element.offsetHeight },
      );
      const box = avoidRef.current?.() ?? null;
      setAvoided((last) =>
        last === box || (last && box && last.left === box.left && last.top === box.top && last.right === box.right && last.bottom === box.bottom) ? last : box,
      );
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    // The field grows when the user drags its corner.
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, place: size ? keepInWindow(place, size, view, avoided) : place };
}
