import { emit, invoke } from '../bridge/index.ts';
import type { ClickSnap, SnapOutcome } from './clickSnap.ts';
import type { DetectedElement } from './detectedElement.ts';
import { OVERLAY_DRAG_END_EVENT } from './overlayEvents.ts';
import { toScreenPoint, type OverlayGeometry, type Rect, type ScreenPoint } from './overlayGeometry.ts';
import { chooseSnapCandidate, toDetectedElement, type ElementCandidate } from './snapCandidate.ts';

/** What the click snap reads and changes of its page; `detectedElements` as of the release. */
export interface ClickSnapContext {
  elementDetection: boolean;
  isReady: boolean;
  geometry(): OverlayGeometry;
  detectedElements: readonly DetectedElement[];
  setDetectedElements(elements: DetectedElement[]): void;
  /** Takes a rectangle in screen pixels, as a drag's release does. */
  finishSelection(rect: Rect): Promise<void> | void;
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

interface WindowAtPoint {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * A release without a drag: the highlighted element (or the one found at the click) with element
 * detection on, else the window under the point, goes to `finishSelection`. Nothing found leaves
 * the overlays open with the gesture ended. Never rejects.
 */
export async function clickSnap(context: ClickSnapContext, client: { clientX: number; clientY: number }, screenPoint: ScreenPoint): Promise<SnapOutcome> {
  try {
    if (context.elementDetection) {
      const candidates = context.detectedElements.length > 0 ? context.detectedElements : await detectElementsAtClick(context, client.clientX, client.clientY);
      const element = chooseSnapCandidate(candidates);
      if (element) {
        await context.finishSelection({ x: element.screenX, y: element.screenY, width: element.screenWidth, height: element.screenHeight });
        return 'element';
      }
    }
    const window = await invoke<WindowAtPoint>('get_window_at_point', { x: screenPoint.x, y: screenPoint.y });
    await context.finishSelection({ x: window.x, y: window.y, width: window.width, height: window.height });
    return 'window';
  } catch (error) {
    console.error('Click snap failed to resolve a target:', error);
    await emit(OVERLAY_DRAG_END_EVENT, {});
    return 'failed';
  }
}

/** The gestures' click snap for a page with element snapping; `page` is read at each click. */
export function elementClickSnap(page: () => Omit<ClickSnapContext, 'finishSelection'>): ClickSnap {
  return (click, target) => clickSnap({ ...page(), finishSelection: target.finishSelection }, click, click.screen);
}
