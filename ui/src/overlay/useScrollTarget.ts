import { useRef } from 'react';
import { sendScrollTarget } from './overlayClose.ts';
import { toScreenPoint, type OverlayGeometry } from './overlayGeometry.ts';

/** The press that names the scrolling capture's target: sent once, again only after a refusal. */
export function useScrollTarget(geometry: () => OverlayGeometry): (event: { clientX: number; clientY: number }) => void {
  const targetSent = useRef(false);
  return (event) => {
    // Once only: the second press of a double click would start a second scrolling capture.
    if (targetSent.current) return;
    targetSent.current = true;
    const point = toScreenPoint(geometry(), event.clientX, event.clientY);
    void sendScrollTarget(point).catch((error: unknown) => {
      targetSent.current = false;
      throw error;
    });
  };
}
