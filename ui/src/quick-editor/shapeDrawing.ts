import { hasMinimumSpan } from '../editor/annotations.ts';
import { hasStrokeExtent } from '../editor/drawingRules.ts';
import type { Annotation, Point } from '../editor/types.ts';
import { DEFAULT_FONT_FAMILY } from './quickEditorTools.ts';
import type { QuickTool } from './quickEditorTools.ts';

/** What a new annotation takes from the editor. */
export interface DrawStyle {
  color: string;
  strokeWidth: number;
  fontSize: number;
  stepNumber: number;
}

/** What a press with a tool starts. */
export type PressResult =
  | { kind: 'draw'; shape: Annotation }
  | { kind: 'add'; annotation: Annotation }
  | { kind: 'text'; annotation: Annotation; at: Point }
  | { kind: 'none' };

/** What the release does with a drawn shape. */
export type ReleaseResult = { kind: 'add'; annotation: Annotation } | { kind: 'text'; annotation: Annotation; at: Point } | { kind: 'drop' };

const HIGHLIGHT_FILL = '#eab308';
const TEXT_BOX_FILL = '#ffffff';

/** A press on the stage with a drawing tool, at a region-local point. */
export function pressWithTool(tool: QuickTool, point: Point, style: DrawStyle, id: string): PressResult {
  const base: Annotation = { id, type: tool, x: point.x, y: point.y, strokeColor: style.color, strokeWidth: style.strokeWidth };
  switch (tool) {
    case 'select':
      return { kind: 'none' };
    case 'arrow':
    case 'line':
      return { kind: 'draw', shape: { ...base, points: [point.x, point.y, point.x, point.y], fillColor: 'transparent' } };
    case 'freehand':
      return { kind: 'draw', shape: { ...base, points: [point.x, point.y], fillColor: 'transparent' } };
    case 'ellipse':
      return { kind: 'draw', shape: { ...base, startX: point.x, startY: point.y, radiusX: 0, radiusY: 0, fillColor: 'transparent' } };
    case 'highlight':
      return { kind: 'draw', shape: { ...base, width: 0, height: 0, fillColor: HIGHLIGHT_FILL } };
    case 'rectangle':
    case 'blur':
    case 'pixelate':
    case 'textbox':
    case 'speech':
      return { kind: 'draw', shape: { ...base, width: 0, height: 0, fillColor: 'transparent' } };
    case 'text':
      return {
        kind: 'text',
        annotation: { ...base, text: '', fontSize: style.fontSize, fontFamily: DEFAULT_FONT_FAMILY, fillColor: 'transparent' },
        at: point,
      };
    case 'step':
      return { kind: 'add', annotation: { ...base, stepNumber: style.stepNumber, radius: 20, fillColor: style.color } };
  }
}

/** The shape while the pointer moves, at a region-local point. */
export function dragShape(shape: Annotation, point: Point): Annotation {
  switch (shape.type) {
    case 'arrow':
    case 'line':
      return { ...shape, points: [shape.points?.[0] ?? shape.x, shape.points?.[1] ?? shape.y, point.x, point.y] };
    case 'freehand':
      // Grown in place: the stroke in progress owns its list, and copying it at every move would
      // cost the square of its points.
      if (shape.points) {
        shape.points.push(point.x, point.y);
        return { ...shape };
      }
      return { ...shape, points: [point.x, point.y] };
    case 'ellipse': {
      const startX = shape.startX ?? shape.x;
      const startY = shape.startY ?? shape.y;
      return {
        ...shape,
        x: (startX + point.x) / 2,
        y: (startY + point.y) / 2,
        radiusX: Math.abs(point.x - startX) / 2,
        radiusY: Math.abs(point.y - startY) / 2,
      };
    }
    default:
      return { ...shape, width: point.x - shape.x, height: point.y - shape.y };
  }
}

/** Whether the shape is big enough to keep, and for text boxes and bubbles whether the text form opens. */
export function releaseShape(shape: Annotation, fontSize: number): ReleaseResult {
  const width = Math.abs(shape.width ?? 0);
  const height = Math.abs(shape.height ?? 0);
  switch (shape.type) {
    case 'arrow':
    case 'line':
      return hasMinimumSpan(shape.points) ? { kind: 'add', annotation: shape } : { kind: 'drop' };
    case 'freehand':
      // By its extent, so a loop drawn round something is kept although it ends where it began.
      return hasStrokeExtent(shape.points) ? { kind: 'add', annotation: shape } : { kind: 'drop' };
    case 'ellipse':
      return (shape.radiusX ?? 0) > 4 && (shape.radiusY ?? 0) > 4 ? { kind: 'add', annotation: shape } : { kind: 'drop' };
    case 'textbox':
    case 'speech': {
      if (width <= 20 || height <= 20) return { kind: 'drop' };
      const w = shape.width ?? 0;
      const h = shape.height ?? 0;
      const box: Annotation = { ...shape, text: '', fontSize, fillColor: TEXT_BOX_FILL };
      if (shape.type === 'speech') {
        box.tailX = shape.x + w / 2 - 30;
        box.tailY = shape.y + h + 40;
      }
      return { kind: 'text', annotation: box, at: { x: shape.x + w / 2, y: shape.y + h / 2 } };
    }
    default:
      return width > 8 && height > 8 ? { kind: 'add', annotation: shape } : { kind: 'drop' };
  }
}
