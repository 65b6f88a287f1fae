import { useEffect, useRef } from 'react';
import { createSubscriptions } from '../app/subscriptions.ts';
import type { DetectedElement } from './detectedElement.ts';
import type { OverlayGeometry } from './overlayGeometry.ts';
import type { SelectionMode } from './selectionMode.ts';
import { chooseSnapCandidate, overlapsMonitor, OVERLAY_HOVER_DETECTED_EVENT, toDetectedElement, type HoverDetectionPayload } from './snapCandidate.ts';

export interface HoverHighlightContext {
  mode: SelectionMode;
  isReady: boolean;
  elementDetection: boolean;
  /** This overlay's place, as of the moment of the call. */
  geometry(): OverlayGeometry;
  /** Where the highlight goes: empty or the one element under the pointer. */
  setDetectedElements(elements: DetectedElement[]): void;
}

/** Highlights the element under the pointer, from the back end's hover results that lie on this overlay's monitor. */
export function useHoverHighlight(context: HoverHighlightContext): void {
  const geometry = useRef(context.geometry);
  geometry.current = context.geometry;
  const setDetectedElements = useRef(context.setDetectedElements);
  setDetectedElements.current = context.setDetectedElements;
  const listening = context.mode === 'region' && context.isReady && context.elementDetection;

  useEffect(() => {
    if (!context.elementDetection) setDetectedElements.current([]);
  }, [context.elementDetection]);

  useEffect(() => {
    if (!listening) return;
    const subscriptions = createSubscriptions();
    subscriptions
      .add<HoverDetectionPayload>(OVERLAY_HOVER_DETECTED_EVENT, ({ payload }) => {
        if (payload.error) {
          setDetectedElements.current([]);
          return;
        }
        const now = geometry.current();
        const kept = (payload.elements ?? []).map((candidate) => toDetectedElement(candidate, now)).filter((element) => overlapsMonitor(element, now));
        const picked = chooseSnapCandidate(kept);
        setDetectedElements.current(picked ? [picked] : []);
      })
      .catch((error: unknown) => console.error('Failed to listen for overlay-hover-detected:', error));
    return () => subscriptions.close();
  }, [listening]);
}
