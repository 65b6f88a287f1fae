import { useEffect, type RefObject } from 'react';
import { isZoomWheel, wheelZoomFactor } from './viewMath.ts';

export interface WheelZoomInput {
  containerRef: RefObject<HTMLElement | null>;
  /** True while a screenshot is open. */
  enabled: boolean;
  /** The newest zoom, also when several events arrive within one frame. */
  getZoom(): number;
  zoomTo(zoom: number, anchor?: { clientX: number; clientY: number }): void;
  scrollBy(dx: number, dy: number): void;
}

interface GestureLike extends Event {
  clientX?: number;
  clientY?: number;
  scale?: number;
}

function inside(element: HTMLElement, x: number, y: number): boolean {
  const rect = element.getBoundingClientRect();
  return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

/**
 * Wheel turns and pinch gestures over the canvas area, taken on the window before any element
 * sees them: Ctrl or Meta with the wheel (how touchpad pinches arrive), a line-mode wheel and a
 * platform pinch zoom about the pointer; a plain wheel scrolls the view.
 */
export function useWheelZoom({ containerRef, enabled, getZoom, zoomTo, scrollBy }: WheelZoomInput): void {
  useEffect(() => {
    if (!enabled) return;
    const onWheel = (event: WheelEvent) => {
      const area = containerRef.current;
      if (!area || !inside(area, event.clientX, event.clientY)) return;
      event.preventDefault();
      if (isZoomWheel(event)) {
        event.stopPropagation();
        zoomTo(getZoom() * wheelZoomFactor(event, window.innerHeight), { clientX: event.clientX, clientY: event.clientY });
      } else {
        const page = event.deltaMode === 2 ? window.innerHeight : 1;
        scrollBy(event.deltaX * page, event.deltaY * page);
      }
    };

    let startZoom = 1;
    const hasPlace = (event: GestureLike): event is GestureLike & { clientX: number; clientY: number } =>
      typeof event.clientX === 'number' && typeof event.clientY === 'number';
    const onGestureStart = (event: Event) => {
      const area = containerRef.current;
      const gesture = event as GestureLike;
      if (!area || !hasPlace(gesture) || !inside(area, gesture.clientX, gesture.clientY)) return;
      event.preventDefault();
      startZoom = getZoom();
    };
    const onGestureChange = (event: Event) => {
      const area = containerRef.current;
      const gesture = event as GestureLike;
      if (!area || typeof gesture.scale !== 'number' || !hasPlace(gesture) || !inside(area, gesture.clientX, gesture.clientY)) return;
      event.preventDefault();
      zoomTo(startZoom * gesture.scale, { clientX: gesture.clientX, clientY: gesture.clientY });
    };
    const onGestureEnd = (event: Event) => event.preventDefault();

    const options = { capture: true, passive: false } as const;
    window.addEventListener('wheel', onWheel, options);
    window.addEventListener('gesturestart', onGestureStart, options);
    window.addEventListener('gesturechange', onGestureChange, options);
    window.addEventListener('gestureend', onGestureEnd, options);
    return () => {
      window.removeEventListener('wheel', onWheel, options);
      window.removeEventListener('gesturestart', onGestureStart, options);
      window.removeEventListener('gesturechange', onGestureChange, options);
      window.removeEventListener('gestureend', onGestureEnd, options);
    };
  }, [containerRef, enabled, getZoom, zoomTo, scrollBy]);
}
