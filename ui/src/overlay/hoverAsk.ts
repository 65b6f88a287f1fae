import type { DetectedElement } from './detectedElement.ts';
import { toScreenPoint, type OverlayGeometry, type ScreenPoint } from './overlayGeometry.ts';
import { chooseSnapCandidate, overlapsMonitor, toDetectedElement, type ElementCandidate } from './snapCandidate.ts';

export interface HoverAskDeps {
  /** This overlay's place, as of the moment of the call. */
  geometry(): OverlayGeometry;
  /** The back end's search at a screen point; rejects with its error text. */
  elementsAt(point: ScreenPoint): Promise<ElementCandidate[]>;
  /** Where the highlight goes: empty or the one element under the pointer. */
  show(elements: DetectedElement[]): void;
}

export interface HoverAsk {
  /** The pointer's place over this overlay, in client coordinates. */
  pointerAt(clientX: number, clientY: number): void;
  /** The pointer has left this overlay: its highlight goes. */
  pointerLeft(): void;
  /** Where the pointer is in screen pixels, while it is over this overlay. */
  pointer(): ScreenPoint | null;
  /** Answers that arrive from now on are dropped. */
  close(): void;
}

const holds = (element: DetectedElement, point: ScreenPoint) =>
  point.x >= element.screenX &&
  point.x < element.screenX + element.screenWidth &&
  point.y >= element.screenY &&
  point.y < element.screenY + element.screenHeight;

const samePoint = (a: ScreenPoint | null, b: ScreenPoint | null) => a !== null && b !== null && a.x === b.x && a.y === b.y;

/**
 * Asks for the elements under the pointer where it stops, and highlights the best of them as soon
 * as the answer comes. One search at a time: a pointer that moves on while one runs is asked for
 * at its newest place when that answer comes, so a moving pointer costs no queue of searches.
 */
export function createHoverAsk(deps: HoverAskDeps): HoverAsk {
  let pointer: ScreenPoint | null = null;
  // The place of the search under way, or of the last answered one.
  let asked: ScreenPoint | null = null;
  let asking = false;
  let closed = false;

  const askAtPointer = () => {
    if (closed || asking || pointer === null || samePoint(pointer, asked)) return;
    const point = pointer;
    asked = point;
    asking = true;
    deps
      .elementsAt(point)
      .then(
        (candidates) => {
          if (closed) return;
          const geometry = deps.geometry();
          const picked = chooseSnapCandidate((candidates ?? []).map((candidate) => toDetectedElement(candidate, geometry)).filter((element) => overlapsMonitor(element, geometry)));
          // An answer for a place the pointer has left stands only where the pointer still is,
          // and on this overlay only while the pointer is over it.
          if (pointer === null) return;
          if (samePoint(pointer, point)) deps.show(picked ? [picked] : []);
          else if (picked && holds(picked, pointer)) deps.show([picked]);
        },
        () => {
          if (!closed && samePoint(pointer, point)) deps.show([]);
        },
      )
      .finally(() => {
        asking = false;
        askAtPointer();
      });
  };

  return {
    pointerAt(clientX, clientY) {
      pointer = toScreenPoint(deps.geometry(), clientX, clientY);
      askAtPointer();
    },
    pointerLeft() {
      pointer = null;
      // Another overlay highlights what lies under the pointer now.
      if (!closed) deps.show([]);
    },
    pointer: () => pointer,
    close() {
      closed = true;
    },
  };
}
