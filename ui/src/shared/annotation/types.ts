/** The editor's tools; the twelve that draw give their id to the annotation's `type`. */
export type EditorTool =
  | 'select'
  | 'hand'
  | 'arrow'
  | 'rectangle'
  | 'ellipse'
  | 'line'
  | 'freehand'
  | 'text'
  | 'textbox'
  | 'speech'
  | 'blur'
  | 'pixelate'
  | 'highlight'
  | 'step'
  | 'crop';

export type AnnotationType = Exclude<EditorTool, 'select' | 'hand' | 'crop'>;

export type LineStyle = 'solid' | 'dashed' | 'dotted';

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/**
 * One drawn object. Positions are image-local: relative to the picture's top-left corner, in
 * picture pixels, so they stay on their spot of the picture wherever the canvas places it.
 * Records are values: every change replaces the record.
 */
export interface Annotation {
  id: string;
  /** A type no tool makes (from an older library) is kept and drawn as nothing. */
  type: AnnotationType | (string & {});
  x: number;
  y: number;
  width?: number;
  height?: number;
  radiusX?: number;
  radiusY?: number;
  startX?: number;
  startY?: number;
  radius?: number;
  /** Flat x0, y0, x1, y1, … list. */
  points?: number[];
  strokeColor?: string;
  strokeWidth?: number;
  dash?: number[];
  fillColor?: string;
  rotation?: number;
  text?: string;
  fontSize?: number;
  fontFamily?: string;
  fontStyle?: string;
  textDecoration?: string;
  textAlign?: string;
  textLineHeight?: number;
  /** The speech bubble's tip, in the same coordinates as x, y (not relative to them). */
  tailX?: number;
  tailY?: number;
  stepNumber?: number;
}

/** Changed fields of an update; a field given as undefined is removed from the record. */
export type AnnotationPatch = { [K in keyof Annotation]?: Annotation[K] | undefined };

/**
 * The workspace canvas's stage, published for export. Typed loosely here so the store does not
 * depend on the canvas library; the canvas narrows it.
 */
export interface StageRef {
  readonly current: unknown;
}
