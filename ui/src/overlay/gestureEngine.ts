import { emit, invoke } from '../bridge/index.ts';
import { createSubscriptions } from '../shared/subscriptions.ts';
import type { ClickSnap } from './clickSnap.ts';
import type { DetectedElement } from './detectedElement.ts';
import { closeOverlays } from './overlayClose.ts';
import { OVERLAY_DRAG_END_EVENT, OVERLAY_DRAG_MOVE_EVENT, OVERLAY_DRAG_START_EVENT } from './overlayEvents.ts';
import { clipToOverlay, toScreenPoint, type OverlayGeometry, type Rect, type ScreenPoint } from './overlayGeometry.ts';
import {
  captureRequest,
  containsRect,
  isBeyond,
  isDragRelease,
  MOVE_THRESHOLD,
  spannedRect,
  type ClientPoint,
  type DragMovePayload,
} from './selectionRules.ts';
import type { SelectionMode } from './selectionMode.ts';

/** What the gestures draw. */
export interface GestureSnapshot {
  isDragging: boolean;
  /** This overlay's part of the selection, in CSS pixels. */
  region: Rect | null;
  /** Set while the quick editor is open on it. */
  editorRegion: Rect | null;
  detectedElements: readonly DetectedElement[];
}

export const IDLE_GESTURE: GestureSnapshot = { isDragging: false, region: null, editorRegion: null, detectedElements: [] };

/** The page state the gestures read, as of the moment of each step. */
export interface GestureContext {
  mode: SelectionMode;
  isReady: boolean;
  geometry(): OverlayGeometry;
}

export interface GestureEngineDeps {
  context(): GestureContext;
  publish(snapshot: GestureSnapshot): void;
  snap: ClickSnap;
}

/** Client coordinates in CSS pixels; they may lie outside the viewport while the button is held. */
export interface PointerAt {
  clientX: number;
  clientY: number;
}

export interface GestureEngine {
  snapshot(): GestureSnapshot;
  press(pointer: PointerAt): Promise<void>;
  move(pointer: PointerAt): void;
  release(pointer: PointerAt): Promise<void>;
  /** A selection in screen pixels: the quick editor here, or a capture by the back end. */
  finishSelection(rect: Rect): Promise<void>;
  changeEditorRegion(region: Rect): void;
  setDetectedElements(elements: readonly DetectedElement[]): void;
  mirrorStart(point: ScreenPoint): void;
  mirrorMove(payload: DragMovePayload): void;
  resetGesture(): void;
  /** Listens for the drag events of every overlay, this one's included; answers the stop. */
  listen(): () => void;
}

interface Kept {
  startScreen: ScreenPoint | null;
  /** Only on the overlay that received the press. */
  startPage: ClientPoint | null;
  /** This overlay has asked the back end for a capture; cleared by the gesture reset only. */
  captureSent: boolean;
  /** This overlay drew a part and told the others, so they show it too. */
  movesSent: boolean;
  /** The last point sent: one pointer move reaches the move step through several notifications. */
  lastSent: ScreenPoint | null;
}

const isCoordinate = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function screenPointOf(payload: unknown): ScreenPoint | null {
  const { x, y } = (typeof payload === 'object' && payload !== null ? payload : {}) as Record<string, unknown>;
  return isCoordinate(x) && isCoordinate(y) ? { x, y } : null;
}

function dragMoveOf(payload: unknown): DragMovePayload | null {
  const p = (typeof payload === 'object' && payload !== null ? payload : {}) as Record<string, unknown>;
  const { startX, startY, currentX, currentY } = p;
  if (![startX, startY, currentX, currentY].every(isCoordinate)) return null;
  return p as unknown as DragMovePayload;
}

/**
 * One overlay's part of a selection gesture. The overlay that receives the press follows the
 * pointer and tells every overlay through the drag events; each draws the part on its monitor.
 */
export function createGestureEngine(deps: GestureEngineDeps): GestureEngine {
  let drawn = IDLE_GESTURE;
  const kept: Kept = { startScreen: null, startPage: null, captureSent: false, movesSent: false, lastSent: null };

  const draw = (patch: Partial<GestureSnapshot>) => {
    drawn = { ...drawn, ...patch };
    deps.publish(drawn);
  };
  const isEditing = () => drawn.editorRegion !== null;
  const partOf = (start: ScreenPoint, current: ScreenPoint, geometry: OverlayGeometry) => clipToOverlay(spannedRect(start, current), geometry);

  const resetGesture = () => {
    kept.startScreen = null;
    kept.startPage = null;
    kept.captureSent = false;
    kept.movesSent = false;
    kept.lastSent = null;
    draw({ isDragging: false, region: null });
  };

  async function finishSelection(rect: Rect): Promise<void> {
    const geometry = deps.context().geometry();
    if (!containsRect(rect, geometry)) {
      // The back end captures once per selection; this keeps one overlay from asking twice.
      if (kept.captureSent) return;
      kept.captureSent = true;
      await emit(OVERLAY_DRAG_END_EVENT, {});
      // On success the back end closes every overlay before it captures, so no answer is awaited.
      invoke('capture_region_to_app', captureRequest(rect)).catch((error: unknown) => {
        console.error('Cross-monitor region capture failed:', error);
        void closeOverlays();
      });
      return;
    }
    const part = clipToOverlay(rect, geometry);
    if (part === null) {
      // A perfectly straight stroke selects nothing; every overlay drops it, so no later move
      // keeps drawing from its start.
      await emit(OVERLAY_DRAG_END_EVENT, {});
      return;
    }
    kept.startScreen = null;
    kept.startPage = null;
    kept.movesSent = false;
    draw({ detectedElements: [], isDragging: false, region: part, editorRegion: part });
  }

  async function click(pointer: PointerAt, start: ScreenPoint, end: ScreenPoint): Promise<void> {
    if (kept.movesSent) {
      // A drag that came back to its start: the part it drew is no selection, here or elsewhere.
      kept.movesSent = false;
      draw({ isDragging: false, region: null });
      await emit(OVERLAY_DRAG_START_EVENT, start);
    }
    let outcome = 'failed';
    try {
      outcome = await deps.snap({ clientX: pointer.clientX, clientY: pointer.clientY, screen: end }, { finishSelection });
    } finally {
      if (outcome !== 'element') resetGesture();
    }
  }

  function mirrorStart(point: ScreenPoint): void {
    kept.startScreen = point;
    draw({ isDragging: false, region: null });
  }

  function mirrorMove(payload: DragMovePayload): void {
    const start = { x: payload.startX, y: payload.startY };
    const current = { x: payload.currentX, y: payload.currentY };
    kept.startScreen = start;
    if (isBeyond(start, current, MOVE_THRESHOLD)) {
      draw({ detectedElements: [], isDragging: true, region: partOf(start, current, deps.context().geometry()) });
    } else {
      draw({ isDragging: false, region: null });
    }
  }

  return {
    snapshot: () => drawn,
    finishSelection,
    resetGesture,

    async press(pointer) {
      const context = deps.context();
      if (isEditing() || !context.isReady || context.mode !== 'region') return;
      const start = toScreenPoint(context.geometry(), pointer.clientX, pointer.clientY);
      kept.startScreen = start;
      kept.startPage = { x: pointer.clientX, y: pointer.clientY };
      kept.movesSent = false;
      kept.lastSent = null;
      draw({ isDragging: false, region: null });
      await emit(OVERLAY_DRAG_START_EVENT, start);
    },

    move(pointer) {
      const context = deps.context();
      const { startScreen, startPage } = kept;
      if (isEditing() || context.mode !== 'region' || !startScreen || !startPage) return;
      if (!isBeyond(startPage, { x: pointer.clientX, y: pointer.clientY }, MOVE_THRESHOLD)) return;
      const geometry = context.geometry();
      const current = toScreenPoint(geometry, pointer.clientX, pointer.clientY);
      const last = kept.lastSent;
      if (drawn.isDragging && last !== null && last.x === current.x && last.y === current.y) return;
      kept.lastSent = current;
      draw({ detectedElements: [], isDragging: true, region: partOf(startScreen, current, geometry) });
      kept.movesSent = true;
      const payload: DragMovePayload = { startX: startScreen.x, startY: startScreen.y, currentX: current.x, currentY: current.y };
      void emit(OVERLAY_DRAG_MOVE_EVENT, payload);
    },

    async release(pointer) {
      const context = deps.context();
      const start = kept.startScreen;
      if (isEditing() || !context.isReady || context.mode !== 'region' || !start) return;
      const end = toScreenPoint(context.geometry(), pointer.clientX, pointer.clientY);
      if (isDragRelease(start, end, kept.startPage, { x: pointer.clientX, y: pointer.clientY })) {
        await finishSelection(spannedRect(start, end));
        return;
      }
      await click(pointer, start, end);
    },

    changeEditorRegion(region) {
      draw({ region, editorRegion: region });
    },

    setDetectedElements(elements) {
      draw({ detectedElements: elements });
    },

    mirrorStart,
    mirrorMove,

    listen() {
      const subscriptions = createSubscriptions();
      const logFailure = (error: unknown) => console.error('Failed to listen for overlay drag events:', error);
      subscriptions
        .add<unknown>(OVERLAY_DRAG_START_EVENT, ({ payload }) => {
          const point = screenPointOf(payload);
          if (point) mirrorStart(point);
        })
        .catch(logFailure);
      subscriptions
        .add<unknown>(OVERLAY_DRAG_MOVE_EVENT, ({ payload }) => {
          const move = dragMoveOf(payload);
          if (move) mirrorMove(move);
        })
        .catch(logFailure);
      subscriptions.add(OVERLAY_DRAG_END_EVENT, resetGesture).catch(logFailure);
      return () => subscriptions.close();
    },
  };
}
