import { useEffect, type RefObject } from 'react';
import { useInputRoad } from '../shared/inputRoad/useInputRoad.ts';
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

/**
 * Wheel turns and pinch gestures over the canvas area, taken on the window before any element
 * sees them: Ctrl or Meta with the wheel (how touchpad pinches arrive), a line-mode wheel and a
 * platform pinch zoom about the pointer; a plain wheel scrolls the view. Only while the workspace
 * is shown, and not over what lies on it (the window picker, the text form), whose lists scroll.
 */
export function useWheelZoom({ containerRef, enabled, getZoom, zoomTo, scrollBy }: WheelZoomInput): void {
  const road = useInputRoad();
  useEffect(() => {
    if (!enabled) return;
    // What lies under the pointer decides, also for an event sent to the window itself.
    const isCanvas = (event: Event & { clientX: number; clientY: number }) => {
      const under = typeof document.elementFromPoint === 'function' ? document.elementFromPoint(event.clientX, event.clientY) : null;
      return road.wheelIsCanvas(under ?? event.target, containerRef.current);
    };
    const onWheel = (event: WheelEvent) => {
      if (!isCanvas(event)) return;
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
      const gesture = event as GestureLike;
      if (!hasPlace(gesture) || !isCanvas(gesture)) return;
      event.preventDefault();
      startZoom = getZoom();
    };
    const onGestureChange = (event: Event) => {
      const gesture = event as GestureLike;
      if (typeof gesture.scale !== 'number' || !hasPlace(gesture) || !isCanvas(gesture)) return;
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
  }, [containerRef, enabled, getZoom, zoomTo, scrollBy, road]);
}
