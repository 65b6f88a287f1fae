import type { DetectedElement } from './detectedElement.ts';
import { clickSnap } from './elementSnap.ts';
import type { Rect, ScreenPoint } from './overlayGeometry.ts';
import { useHoverHighlight, type HoverHighlightContext } from './useHoverHighlight.ts';

/** What the release step hands the click snap: where the selection goes, and how a gesture ends. */
export interface SnapTarget {
  finishSelection(rect: Rect): Promise<void> | void;
  resetGesture(): void;
}

export interface ElementSnap {
  /** For the scene: empty or the one element under the pointer. */
  detectedElements: readonly DetectedElement[];
  /** A drag that moved, or a quick editor that opened, drops the highlight. */
  clearDetectedElements(): void;
  /** A release that is no drag, at its client and screen point. */
  clickSnap(client: { clientX: number; clientY: number }, screenPoint: ScreenPoint, target: SnapTarget): Promise<void>;
}

/** Hover highlight and click snap of one overlay page. */
export function useElementSnap(context: HoverHighlightContext): ElementSnap {
  const hover = useHoverHighlight(context);
  return {
    detectedElements: hover.detectedElements,
    clearDetectedElements: () => hover.setDetectedElements([]),
    clickSnap: (client, screenPoint, target) =>
      clickSnap(
        {
          elementDetection: context.elementDetection,
          isReady: context.isReady,
          geometry: context.geometry,
          // Read once, at the release; hover events meanwhile change the highlight, not the choice.
          detectedElements: hover.detectedElements,
          setDetectedElements: hover.setDetectedElements,
          ...target,
        },
        client,
        screenPoint,
      ),
  };
}
