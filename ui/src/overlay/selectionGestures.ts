import type { DetectedElement } from './detectedElement.ts';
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
}

const ignore = () => undefined;

const IDLE: SelectionGestures = {
  isDragging: false,
  region: null,
  editorRegion: null,
  detectedElements: [],
  press: ignore,
  move: ignore,
  release: ignore,
  changeEditorRegion: ignore,
};

/**
 * Drag, mirroring across the overlays, click snap and the hand-over of a region selection.
 * Not built yet: in region mode the page stays idle and nothing opens the quick editor.
 */
export function useSelectionGestures(_context: GestureContext): SelectionGestures {
  return IDLE;
}
