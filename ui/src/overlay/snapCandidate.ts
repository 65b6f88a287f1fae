import type { DetectedElement } from './detectedElement.ts';
import type { OverlayGeometry } from './overlayGeometry.ts';

/** One element the back end found under a point, in screen pixels. */
export interface ElementCandidate {
  x: number;
  y: number;
  width: number;
  height: number;
  name: string;
  type: string;
}

/** The payload of "overlay-hover-detected"; `elements` is empty when `error` is set. */
export interface HoverDetectionPayload {
  screenX: number;
  screenY: number;
  elements: ElementCandidate[];
  error?: string;
}

export const OVERLAY_HOVER_DETECTED_EVENT = 'overlay-hover-detected';

export function toDetectedElement(candidate: ElementCandidate, geometry: OverlayGeometry): DetectedElement {
  return {
    x: (candidate.x - geometry.screenOffsetX) / geometry.scaleX,
    y: (candidate.y - geometry.screenOffsetY) / geometry.scaleY,
    width: candidate.width / geometry.scaleX,
    height: candidate.height / geometry.scaleY,
    screenX: candidate.x,
    screenY: candidate.y,
    screenWidth: candidate.width,
    screenHeight: candidate.height,
    name: candidate.name,
    type: candidate.type,
  };
}

/** Overlaps this overlay's monitor with some area; touching its edge is not enough. */
export function overlapsMonitor(element: DetectedElement, geometry: OverlayGeometry): boolean {
  const { screenOffsetX: ox, screenOffsetY: oy } = geometry;
  return (
    element.screenX + element.screenWidth > ox &&
    element.screenX < ox + geometry.width &&
    element.screenY + element.screenHeight > oy &&
    element.screenY < oy + geometry.height
  );
}

const windowLikeTypes = new Set(['window', 'pane', 'group', 'custom']);
const tinyControlTypes = new Set(['button', 'toolbar', 'tabitem', 'menuitem', 'checkbox', 'radiobutton', 'splitbutton', 'hyperlink', 'text', 'image']);
const semanticContainerTypes = new Set(['document', 'tree', 'treeitem', 'list', 'listitem', 'table', 'tab', 'group', 'outline', 'section']);
const favouredContainerTypes = new Set(['document', 'tree', 'list']);

interface SnapFacts {
  type: string;
  areaCss: number;
  areaRatio: number;
  isNearFullWindow: boolean;
  isTiny: boolean;
  isTinyControl: boolean;
  isSemanticContainer: boolean;
}

function snapFacts(element: DetectedElement, viewportArea: number): SnapFacts {
  const type = element.type.toLowerCase();
  const areaCss = element.width * element.height;
  const areaRatio = areaCss / viewportArea;
  const isTiny = areaCss < 4000 || element.width < 56 || element.height < 24;
  return {
    type,
    areaCss,
    areaRatio,
    isNearFullWindow: areaRatio >= 0.75,
    isTiny,
    isTinyControl: tinyControlTypes.has(type) && isTiny,
    isSemanticContainer: semanticContainerTypes.has(type),
  };
}

function score(facts: SnapFacts, viewportArea: number): number {
  let value = Math.abs(Math.log(Math.max(facts.areaCss, 1) / (0.035 * viewportArea))) * 10000;
  if (facts.isNearFullWindow) value += 200000;
  if (windowLikeTypes.has(facts.type)) value += 60000;
  if (facts.isTinyControl) value += 35000;
  if (facts.isTiny) value += 8000;
  if (facts.isSemanticContainer) value -= 12000;
  if (facts.areaRatio >= 0.01 && facts.areaRatio <= 0.35) value -= 6000;
  if (favouredContainerTypes.has(facts.type)) value -= 8000;
  return value;
}

const holdsWithin2px = (outer: DetectedElement, inner: DetectedElement) =>
  outer.x <= inner.x + 2 &&
  outer.y <= inner.y + 2 &&
  outer.x + outer.width >= inner.x + inner.width - 2 &&
  outer.y + outer.height >= inner.y + inner.height - 2;

/**
 * The element a click would take: about 3.5 % of the viewport is best, near-full, window-like and
 * tiny candidates pay, containers are favoured, and a tiny winner gives way to a container around it.
 */
export function chooseSnapCandidate(
  candidates: readonly DetectedElement[],
  viewport: { innerWidth: number; innerHeight: number } = window,
): DetectedElement | null {
  const first = candidates[0];
  if (first === undefined) return null;
  const viewportArea = viewport.innerWidth * viewport.innerHeight;
  if (!(viewportArea > 0)) return first;

  const scored = candidates.map((element) => {
    const facts = snapFacts(element, viewportArea);
    return { element, facts, score: score(facts, viewportArea) };
  });
  // Array.prototype.sort is stable: equal scores keep the received order.
  const sorted = [...scored].sort((a, b) => a.score - b.score);
  const best = sorted[0];
  if (best === undefined || !best.facts.isTiny) return best?.element ?? first;

  const container = sorted.find(({ element, facts }) => {
    if (element === best.element) return false;
    if (!holdsWithin2px(element, best.element)) return false;
    if (facts.isNearFullWindow) return false;
    if (windowLikeTypes.has(facts.type) && !facts.isSemanticContainer) return false;
    if (!facts.isSemanticContainer && facts.areaCss < 3 * best.facts.areaCss) return false;
    if (facts.areaCss > 80 * best.facts.areaCss) return false;
    return facts.isSemanticContainer || facts.areaRatio <= 0.4;
  });
  return container ? container.element : best.element;
}
