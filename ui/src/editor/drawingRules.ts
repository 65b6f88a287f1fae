// What a press, a move and a release of a drawing tool make of the shape in progress. Points are
// image-local: relative to the picture's top-left corner, in picture pixels.
import { hasMinimumSpan } from '../shared/annotation/annotations.ts';
import { dashForLineStyle } from './lineStyle.ts';
import type { Annotation, EditorTool, LineStyle, Point } from '../shared/annotation/types.ts';

export interface DrawingStyle {
  strokeColor: string;
  strokeWidth: number;
  fillColor: string;
  lineStyle: LineStyle;
}

/** What lies under a press on the stage. */
export type PressTarget = 'transform-handles' | 'annotation' | 'background' | 'other';

export interface PressContext {
  /** The press starts a pan (middle button, Space held, the hand tool). */
  pans: boolean;
  target: PressTarget;
  /** The pointer's place is known. */
  hasPointer: boolean;
}

/** ignore: nothing happens; deselect: only the selection is cleared; draw: a new annotation begins. */
export type PressOutcome = 'ignore' | 'deselect' | 'draw';

export function pressOutcome(tool: EditorTool, press: PressContext): PressOutcome {
  if (press.pans || tool === 'hand') return 'ignore';
  // Handles and annotations take their own presses.
  if (press.target === 'transform-handles' || press.target === 'annotation') return 'ignore';
  if (tool === 'select') return press.target === 'background' ? 'deselect' : 'ignore';
  if (tool === 'crop' || !press.hasPointer) return 'ignore';
  return 'draw';
}

const BOX_TOOLS = new Set<string>(['rectangle', 'blur', 'pixelate', 'highlight']);
const TEXT_BOX_TOOLS = new Set<string>(['textbox', 'speech']);
const LINE_TOOLS = new Set<string>(['arrow', 'line']);

const HIGHLIGHT_FILL = '#eab308';
export const STEP_RADIUS = 20;
/** A text box or bubble opens its form only when dragged wider and higher than this. */
const TEXT_BOX_MIN_DRAG = 20;
const BOX_MIN = 8;
const ELLIPSE_MIN_RADIUS = 4;
/** A freehand stroke must reach this far across, in any direction, to be kept. */
const STROKE_MIN_EXTENT = 10;

export type DrawingStart =
  | { kind: 'text'; anchor: Point }
  | { kind: 'step'; record: Annotation }
  | { kind: 'shape'; shape: Annotation };

/** The start of a drawing tool's annotation at the press point. */
export function startDrawing(tool: EditorTool, point: Point, style: DrawingStyle, id: string, stepNumber: number): DrawingStart {
  if (tool === 'text') return { kind: 'text', anchor: point };
  const record: Annotation = {
    id,
    type: tool,
    x: point.x,
    y: point.y,
    strokeColor: style.strokeColor,
    strokeWidth: style.strokeWidth,
    fillColor: tool === 'highlight' && style.fillColor === 'transparent' ? HIGHLIGHT_FILL : style.fillColor,
  };
  const dash = dashForLineStyle(style.lineStyle);
  if (dash) record.dash = dash;
  if (tool === 'step') return { kind: 'step', record: { ...record, stepNumber, radius: STEP_RADIUS } };
  if (BOX_TOOLS.has(tool) || TEXT_BOX_TOOLS.has(tool)) return { kind: 'shape', shape: { ...record, width: 0, height: 0 } };
  if (tool === 'ellipse') return { kind: 'shape', shape: { ...record, startX: point.x, startY: point.y, radiusX: 0, radiusY: 0 } };
  if (LINE_TOOLS.has(tool)) return { kind: 'shape', shape: { ...record, points: [point.x, point.y, point.x, point.y] } };
  return { kind: 'shape', shape: { ...record, points: [point.x, point.y] } };
}

/** The shape in progress after the pointer moved to `point`. */
export function extendShape(shape: Annotation, point: Point): Annotation {
  const { type } = shape;
  if (BOX_TOOLS.has(type) || TEXT_BOX_TOOLS.has(type)) return { ...shape, width: point.x - shape.x, height: point.y - shape.y };
  if (type === 'ellipse') {
    const sx = shape.startX ?? shape.x;
    const sy = shape.startY ?? shape.y;
    return {
      ...shape,
      radiusX: Math.abs(point.x - sx) / 2,
      radiusY: Math.abs(point.y - sy) / 2,
      x: sx + (point.x - sx) / 2,
      y: sy + (point.y - sy) / 2,
    };
  }
  const points = shape.points ?? [shape.x, shape.y];
  if (LINE_TOOLS.has(type)) return { ...shape, points: [points[0] ?? shape.x, points[1] ?? shape.y, point.x, point.y] };
  if (type === 'freehand') {
    // Grown in place: the stroke in progress owns its list, and copying it at every move would
    // cost the square of its points.
    if (shape.points) {
      shape.points.push(point.x, point.y);
      return { ...shape };
    }
    return { ...shape, points: [...points, point.x, point.y] };
  }
  return shape;
}

/**
 * Whether a stroke reaches far enough across to be a stroke rather than a tap: its extent, so a
 * closed loop that ends where it began is kept.
 */
export function hasStrokeExtent(points: readonly number[] | undefined): boolean {
  if (!points || points.length < 6) return false;
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (let i = 0; i + 1 < points.length; i += 2) {
    const x = points[i] ?? 0;
    const y = points[i + 1] ?? 0;
    left = Math.min(left, x);
    right = Math.max(right, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
  }
  return Math.hypot(right - left, bottom - top) >= STROKE_MIN_EXTENT;
}

export type DrawingRelease =
  | { kind: 'commit'; record: Annotation }
  /** A text box or bubble of a useful size: its text form opens, anchored at the box's centre. */
  | { kind: 'text-form'; target: Annotation; anchor: Point }
  | { kind: 'drop' };

/** What the release makes of the shape in progress, which stands as the last move left it. */
export function releaseShape(shape: Annotation): DrawingRelease {
  const { type } = shape;
  const width = shape.width ?? 0;
  const height = shape.height ?? 0;
  if (TEXT_BOX_TOOLS.has(type)) {
    if (!(Math.abs(width) > TEXT_BOX_MIN_DRAG && Math.abs(height) > TEXT_BOX_MIN_DRAG)) return { kind: 'drop' };
    // Text boxes and bubbles are drawn from their top-left corner with positive sizes, whichever way they were dragged.
    const box = { x: Math.min(shape.x, shape.x + width), y: Math.min(shape.y, shape.y + height), width: Math.abs(width), height: Math.abs(height) };
    const target: Annotation = { ...shape, ...box };
    if (type === 'speech') {
      target.tailX = box.x + box.width / 2 - 30;
      target.tailY = box.y + box.height + 40;
    }
    return { kind: 'text-form', target, anchor: { x: box.x + box.width / 2, y: box.y + box.height / 2 } };
  }
  return isCommittable(shape) ? { kind: 'commit', record: shape } : { kind: 'drop' };
}

function isCommittable(shape: Annotation): boolean {
  const { type } = shape;
  if (BOX_TOOLS.has(type)) return Math.abs(shape.width ?? 0) > BOX_MIN && Math.abs(shape.height ?? 0) > BOX_MIN;
  if (type === 'ellipse') return (shape.radiusX ?? 0) > ELLIPSE_MIN_RADIUS && (shape.radiusY ?? 0) > ELLIPSE_MIN_RADIUS;
  if (LINE_TOOLS.has(type)) return hasMinimumSpan(shape.points);
  if (type === 'freehand') return hasStrokeExtent(shape.points);
  return false;
}

/** Tools that draw nothing themselves; leaving one of them for a drawing tool clears the selection. */
export function isNonDrawingTool(tool: EditorTool): boolean {
  return tool === 'select' || tool === 'hand' || tool === 'crop';
}
