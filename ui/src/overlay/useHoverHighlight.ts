import { useEffect, useRef } from 'react';
import { flushSync } from 'react-dom';
import { createSubscriptions } from '../shared/subscriptions.ts';
import { invoke } from '../bridge/index.ts';
import type { DetectedElement } from './detectedElement.ts';
import type { OverlayGeometry } from './overlayGeometry.ts';
import type { SelectionMode } from './selectionMode.ts';
import { createHoverAsk } from './hoverAsk.ts';
import { chooseSnapCandidate, overlapsMonitor, OVERLAY_HOVER_DETECTED_EVENT, toDetectedElement, type ElementCandidate, type HoverDetectionPayload } from './snapCandidate.ts';

export interface HoverHighlightContext {
  mode: SelectionMode;
  isReady: boolean;
  elementDetection: boolean;
  /** This overlay's place, as of the moment of the call. */
  geometry(): OverlayGeometry;
  /** Where the highlight goes: empty or the one element under the pointer. */
  setDetectedElements(elements: DetectedElement[]): void;
}

/**
 * Highlights the element under the pointer: asked for where the pointer stops over this overlay,
 * and taken from the back end's hover results that lie on its monitor.
 */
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
    // Committed at once, so the highlight goes out with the next frame the web view draws.
    const show = (elements: DetectedElement[]) => flushSync(() => setDetectedElements.current(elements));
    const ask = createHoverAsk({
      geometry: () => geometry.current(),
      elementsAt: (point) => invoke<ElementCandidate[]>('get_elements_at_point', { x: point.x, y: point.y, hover: true }),
      show,
    });
    const onMove = (event: MouseEvent) => ask.pointerAt(event.clientX, event.clientY);
    const onOut = (event: MouseEvent) => {
      if (event.relatedTarget === null) ask.pointerLeft();
    };
    window.addEventListener('mousemove', onMove, { passive: true });
    document.addEventListener('mouseout', onOut, { passive: true });
    const subscriptions = createSubscriptions();
    subscriptions
      .add<HoverDetectionPayload>(OVERLAY_HOVER_DETECTED_EVENT, ({ payload }) => {
        // Once the pointer has moved over this overlay, its own asks replace these results: one
        // found while another search held the helper holds the window alone, and drawn after
        // this overlay's own answer it would stand there while the pointer rests.
        if (ask.pointer() !== null) return;
        if (payload.error) {
          show([]);
          return;
        }
        const now = geometry.current();
        const kept = (payload.elements ?? []).map((candidate) => toDetectedElement(candidate, now)).filter((element) => overlapsMonitor(element, now));
        const picked = chooseSnapCandidate(kept);
        show(picked ? [picked] : []);
      })
      .catch((error: unknown) => console.error('Failed to listen for overlay-hover-detected:', error));
    return () => {
      ask.close();
      window.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseout', onOut);
      subscriptions.close();
    };
  }, [listening]);
}
