import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { snapToWindowAtPoint, type ClickSnap } from './clickSnap.ts';
import type { DetectedElement } from './detectedElement.ts';
import { createGestureEngine, IDLE_GESTURE, type GestureEngine } from './gestureEngine.ts';
import type { OverlayGeometry, Rect } from './overlayGeometry.ts';
import type { SelectionMode } from './selectionMode.ts';

/** The parts of a scene mouse event the gestures read; client coordinates in CSS pixels. */
export interface ScenePointer {
  clientX: number;
  clientY: number;
  button: number;
}

export interface GestureContext {
  mode: SelectionMode;
  isReady: boolean;
  elementDetection: boolean;
  /** This overlay's place, as of the moment of the call. */
  geometry(): OverlayGeometry;
  /** What a release without movement does; the window under the point unless given. */
  snap?: ClickSnap;
}

/** What the region-selection gestures draw, and the scene events the page passes on to them. */
export interface SelectionGestures {
  isDragging: boolean;
  /** This overlay's part of the selection, in CSS pixels. */
  region: Rect | null;
  /** Set while the quick editor is open on it. */
  editorRegion: Rect | null;
  detectedElements: readonly DetectedElement[];
  /** A press in region mode on a ready page with the editor closed, other than a right-button press. */
  press(pointer: ScenePointer): void;
  move(pointer: ScenePointer): void;
  /** Filtered as presses are. */
  release(pointer: ScenePointer): void;
  /** The quick editor's region change. */
  changeEditorRegion(region: Rect): void;
  engine: GestureEngine;
}

// Refusals of the emits are left unhandled, for the page's unhandled-rejection counter.
const run = (step: Promise<void>) => void step;

/** Drag, mirroring across the overlays, click snap and the hand-over of a region selection. */
export function useSelectionGestures(context: GestureContext): SelectionGestures {
  const latest = useRef(context);
  useLayoutEffect(() => {
    latest.current = context;
  });
  const [snapshot, setSnapshot] = useState(IDLE_GESTURE);
  const [engine] = useState(() =>
    createGestureEngine({
      context: () => latest.current,
      publish: setSnapshot,
      snap: (click, target) => (latest.current.snap ?? snapToWindowAtPoint)(click, target),
    }),
  );

  const isRegionMode = context.mode === 'region';
  useEffect(() => (isRegionMode ? engine.listen() : undefined), [engine, isRegionMode]);

  useEffect(() => {
    // While a button is held the moves keep coming to this window, also from outside its viewport.
    const onMove = (event: MouseEvent) => engine.move(event);
    const passive: AddEventListenerOptions = { passive: true };
    const passiveCapture: AddEventListenerOptions = { passive: true, capture: true };
    window.addEventListener('mousemove', onMove, passive);
    window.addEventListener('pointermove', onMove, passive);
    document.addEventListener('mousemove', onMove, passiveCapture);
    document.addEventListener('pointermove', onMove, passiveCapture);
    return () => {
      window.removeEventListener('mousemove', onMove, passive);
      window.removeEventListener('pointermove', onMove, passive);
      document.removeEventListener('mousemove', onMove, passiveCapture);
      document.removeEventListener('pointermove', onMove, passiveCapture);
    };
  }, [engine]);

  return {
    ...snapshot,
    press: (pointer) => run(engine.press(pointer)),
    move: (pointer) => engine.move(pointer),
    release: (pointer) => run(engine.release(pointer)),
    changeEditorRegion: engine.changeEditorRegion,
    engine,
  };
}
