import { invoke } from '../bridge/index.ts';
import { snapFailed, snapToWindowAtPoint, type ClickSnap, type SnapOutcome, type SnapTarget } from './clickSnap.ts';
import type { DetectedElement } from './detectedElement.ts';
import { toScreenPoint, type OverlayGeometry, type ScreenPoint } from './overlayGeometry.ts';
import { chooseSnapCandidate, toDetectedElement, type ElementCandidate } from './snapCandidate.ts';

/** What the click snap reads and changes of its page; `detectedElements` as of the release. */
export interface ClickSnapContext extends SnapTarget {
  elementDetection: boolean;
  isReady: boolean;
  geometry(): OverlayGeometry;
  detectedElements: readonly DetectedElement[];
  setDetectedElements(elements: DetectedElement[]): void;
}

/** The element under a client point, asked of the back end: empty or one element. */
export async function detectElementsAtClick(context: ClickSnapContext, clientX: number, clientY: number): Promise<DetectedElement[]> {
  if (!context.elementDetection || !context.isReady) return [];
  const point = toScreenPoint(context.geometry(), clientX, clientY);
  try {
    const reply = await invoke<ElementCandidate[]>('get_elements_at_point', { x: point.x, y: point.y });
    const geometry = context.geometry();
    // Every element holds the point, so none is filtered by monitor.
    const picked = chooseSnapCandidate((reply ?? []).map((candidate) => toDetectedElement(candidate, geometry)));
    const list = picked ? [picked] : [];
    context.setDetectedElements(list);
    return list;
  } catch (error) {
    console.error('Element detection error:', error);
    context.setDetectedElements([]);
    return [];
  }
}

/**
 * A release without a drag: the highlighted element (or the one found at the click) with element
 * detection on, else the window under the point, goes to `finishSelection`. Nothing found leaves
 * the overlays open with the gesture ended. Never rejects.
 */
export async function clickSnap(context: ClickSnapContext, client: { clientX: number; clientY: number }, screenPoint: ScreenPoint): Promise<SnapOutcome> {
  if (context.elementDetection) {
    try {
      const candidates = context.detectedElements.length > 0 ? context.detectedElements : await detectElementsAtClick(context, client.clientX, client.clientY);
      const element = chooseSnapCandidate(candidates);
      if (element) {
        await context.finishSelection({ x: element.screenX, y: element.screenY, width: element.screenWidth, height: element.screenHeight });
        return 'element';
      }
    } catch (error) {
      return snapFailed(error);
    }
  }
  return snapToWindowAtPoint({ ...client, screen: screenPoint }, context);
}

/** The gestures' click snap for a page with element snapping; `page` is read at each click. */
export function elementClickSnap(page: () => Omit<ClickSnapContext, 'finishSelection'>): ClickSnap {
  return (click, target) => clickSnap({ ...page(), finishSelection: target.finishSelection }, click, click.screen);
}
