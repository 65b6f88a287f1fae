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
  /** Runs `callback` after `ms`; the answer cancels it. */
  later?(callback: () => void, ms: number): () => void;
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

/** How long the pointer rests before the place is asked again, and how often at most. */
export const REST_RECHECK_MS = 150;
export const REST_RECHECKS = 3;
/** The longest pause between asks at a place that has shown no control yet. */
export const REST_RECHECK_MAX_MS = 2400;

const afterTimeout = (callback: () => void, ms: number) => {
  const timer = setTimeout(callback, ms);
  return () => clearTimeout(timer);
};

const shownKey = (picked: DetectedElement | null) =>
  picked ? `${picked.type}|${picked.name}|${picked.screenX}|${picked.screenY}|${picked.screenWidth}|${picked.screenHeight}` : '';

// What the window list alone tells, which is all a search that ran out of time has to say.
const showsControl = (picked: DetectedElement | null) => picked !== null && picked.type !== 'Window' && picked.type !== 'ChildWindow';

/**
 * Asks for the elements under the pointer where it stops, and highlights the best of them as soon
 * as the answer comes. One search at a time: a pointer that moves on while one runs is asked for
 * at its newest place when that answer comes, so a moving pointer costs no queue of searches.
 *
 * Where the pointer rests, the place is asked again until two answers agree on a control: a search
 * that ran out of time (another held the accessibility helper, or the machine was busy) answers
 * with the window alone, and nothing else would ever ask again for a pointer that does not move.
 * A busy machine can run out of time on every ask for a while, so answers without a control are
 * asked again for as long as the pointer rests, each pause twice the last up to a few seconds.
 */
export function createHoverAsk(deps: HoverAskDeps): HoverAsk {
  const later = deps.later ?? afterTimeout;
  let pointer: ScreenPoint | null = null;
  // The place of the search under way, or of the last answered one.
  let asked: ScreenPoint | null = null;
  let asking = false;
  let closed = false;
  // What the answers at the resting place have shown, and how often it was asked again.
  let rest: { point: ScreenPoint; key: string; rechecks: number; control: boolean } | null = null;
  let cancelRecheck: (() => void) | null = null;

  const stopRecheck = () => {
    cancelRecheck?.();
    cancelRecheck = null;
  };

  // An answer at the place where the pointer still is; one with a control is settled once it
  // agrees with the last. Says whether it is new there: a second look that agrees draws nothing,
  // so it costs no frame.
  const answeredAtRest = (point: ScreenPoint, key: string, control: boolean): boolean => {
    const again = rest !== null && samePoint(rest.point, point);
    // The overlay shows a frozen screen, so a control found here stays: an answer without one
    // later is a search cut short, and drawn it would leave the click the window.
    if (again && rest!.control && !control) return false;
    const isNew = !again || rest!.key !== key;
    const rechecks = again ? rest!.rechecks : 0;
    rest = { point, key, rechecks, control };
    if (control && (!isNew || rechecks >= REST_RECHECKS)) return isNew;
    const pause = control ? REST_RECHECK_MS : Math.min(REST_RECHECK_MS * 2 ** rechecks, REST_RECHECK_MAX_MS);
    cancelRecheck = later(() => {
      cancelRecheck = null;
      if (closed || asking || !samePoint(pointer, point)) return;
      rest = { point, key, rechecks: rechecks + 1, control };
      search(point);
    }, pause);
    return isNew;
  };

  const search = (point: ScreenPoint) => {
    stopRecheck();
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
          if (samePoint(pointer, point)) {
            if (answeredAtRest(point, shownKey(picked), showsControl(picked))) deps.show(picked ? [picked] : []);
          } else if (picked && holds(picked, pointer)) deps.show([picked]);
        },
        () => {
          if (closed || !samePoint(pointer, point)) return;
          if (answeredAtRest(point, 'failed', false)) deps.show([]);
        },
      )
      .finally(() => {
        asking = false;
        askAtPointer();
      });
  };

  const askAtPointer = () => {
    if (closed || asking || pointer === null || samePoint(pointer, asked)) return;
    rest = null;
    search(pointer);
  };

  return {
    pointerAt(clientX, clientY) {
      pointer = toScreenPoint(deps.geometry(), clientX, clientY);
      askAtPointer();
    },
    pointerLeft() {
      pointer = null;
      stopRecheck();
      // Another overlay highlights what lies under the pointer now.
      if (!closed) deps.show([]);
    },
    pointer: () => pointer,
    close() {
      closed = true;
      stopRecheck();
    },
  };
}
