// What a finished gesture on an editable annotation writes back, and the reflow of text kinds
// while they are resized. Pure functions of the record and the shape node's final state.
import { finiteOr, positiveOr } from './annotationGeometry.ts';
import { DEFAULT_TEXT_WIDTH, MIN_TEXT_WIDTH, STEP_RADIUS } from './annotationLook.ts';
import { speechTailGeometry } from './speechBubble.ts';
import type { Annotation, AnnotationPatch, Point, Size } from '../shared/annotation/types.ts';

const POINT_TYPES = new Set(['arrow', 'line', 'freehand']);
const TEXT_TYPES = new Set(['text', 'textbox', 'speech']);

export const isPointType = (type: string) => POINT_TYPES.has(type);
export const isTextType = (type: string) => TEXT_TYPES.has(type);

/** Width of the pressable band along a stroke: thin lines stay easy to hit. */
export const hitBandWidth = (strokeWidth: number | undefined) => Math.max(16, finiteOr(strokeWidth, 0) + 10);

const MIN_BOX = 5;
const MIN_RADIUS = 2;
const MIN_STEP_RADIUS = 8;
const MIN_REFLOW_WIDTH = 60;
const MIN_REFLOW_HEIGHT = 24;

/** The record's move by the distance its shape node was dragged. */
export function movePatch(annotation: Annotation, d: Point): AnnotationPatch {
  const patch: AnnotationPatch = { x: finiteOr(annotation.x, 0) + d.x, y: finiteOr(annotation.y, 0) + d.y };
  if (isPointType(annotation.type) && Array.isArray(annotation.points)) {
    patch.points = annotation.points.map((value, i) => value + (i % 2 === 0 ? d.x : d.y));
  }
  if (annotation.type === 'speech') {
    // A bubble without a stored tip keeps none: its drawn default tip follows the body by itself.
    if (typeof annotation.tailX === 'number') patch.tailX = annotation.tailX + d.x;
    if (typeof annotation.tailY === 'number') patch.tailY = annotation.tailY + d.y;
  }
  return patch;
}

/** The size a text box or bubble reflows from when a transform starts. */
export function reflowStartSize(annotation: Annotation): Size {
  const fontSize = positiveOr(annotation.fontSize, 20);
  return {
    width: Math.max(1, finiteOr(annotation.width, DEFAULT_TEXT_WIDTH)),
    height: Math.max(1, finiteOr(annotation.height, Math.max(1.4 * fontSize, 32))),
  };
}

const scaleFactor = (scale: number) => (scale === 0 || !Number.isFinite(scale) ? 1 : Math.abs(scale));

/** One reflow step: the box grows or shrinks with the handles, never below 60 × 24. */
export function reflowStep(size: Size, scaleX: number, scaleY: number): Size {
  return {
    width: Math.max(MIN_REFLOW_WIDTH, size.width * scaleFactor(scaleX)),
    height: Math.max(MIN_REFLOW_HEIGHT, size.height * scaleFactor(scaleY)),
  };
}

/** A free text's wrapping width after a step of the handles. */
export function reflowTextWidth(width: number, scaleX: number): number {
  return Math.max(MIN_TEXT_WIDTH, width * scaleFactor(scaleX));
}

/** A bubble's tip, relative to its corner, for its body reflowed to `size`. */
export function reflowedSpeechTip(annotation: Annotation, size: Size): Point {
  const w = Math.max(1, finiteOr(annotation.width, size.width));
  const h = Math.max(1, finiteOr(annotation.height, size.height));
  const tail = speechTailGeometry(w, h);
  const x = typeof annotation.tailX === 'number' && Number.isFinite(annotation.tailX) ? annotation.tailX - finiteOr(annotation.x, 0) : tail.defaultTipX;
  const y = typeof annotation.tailY === 'number' && Number.isFinite(annotation.tailY) ? annotation.tailY - finiteOr(annotation.y, 0) : tail.defaultTipY;
  return { x: (x * size.width) / w, y: (y * size.height) / h };
}

/** The shape node's state when a transform ends. */
export interface NodeTransform {
  x: number;
  y: number;
  rotation: number;
  scaleX: number;
  scaleY: number;
}

export interface TransformResult {
  /** For point kinds: a point through the shape node's own transform. */
  mapPoint(point: Point): Point;
  /** A free text's width after its last reflow step. */
  textWidth?: number;
  /** A text box's or bubble's size after its last reflow step. */
  reflow?: Size | null;
}

/** What a finished transform writes back. */
export function transformPatch(annotation: Annotation, node: NodeTransform, result: TransformResult): AnnotationPatch {
  const sx = node.scaleX;
  const sy = node.scaleY;
  if (isPointType(annotation.type)) {
    const points = Array.isArray(annotation.points) ? annotation.points : [];
    const mapped: number[] = [];
    for (let i = 0; i < points.length; i += 2) {
      const p = result.mapPoint({ x: finiteOr(points[i], 0), y: finiteOr(points[i + 1], 0) });
      mapped.push(p.x, p.y);
    }
    return { points: mapped, x: mapped[0] ?? annotation.x, y: mapped[1] ?? annotation.y };
  }
  const placed: AnnotationPatch = { x: node.x, y: node.y, rotation: node.rotation };
  const width = finiteOr(annotation.width, 0);
  const height = finiteOr(annotation.height, 0);
  switch (annotation.type) {
    case 'ellipse':
      return {
        ...placed,
        radiusX: Math.max(MIN_RADIUS, Math.abs(finiteOr(annotation.radiusX, 0) * sx)),
        radiusY: Math.max(MIN_RADIUS, Math.abs(finiteOr(annotation.radiusY, 0) * sy)),
      };
    case 'step':
      return { ...placed, radius: Math.max(MIN_STEP_RADIUS, positiveOr(annotation.radius, STEP_RADIUS) * Math.max(Math.abs(sx), Math.abs(sy))) };
    case 'text':
      return { ...placed, width: Math.max(MIN_TEXT_WIDTH, result.textWidth ?? finiteOr(annotation.width, DEFAULT_TEXT_WIDTH)), height: undefined };
    case 'textbox':
    case 'speech': {
      const size = result.reflow ?? { width: Math.max(MIN_BOX, Math.abs(width * sx)), height: Math.max(MIN_BOX, Math.abs(height * sy)) };
      const patch: AnnotationPatch = { ...placed, width: size.width, height: size.height };
      if (annotation.type === 'speech') {
        // The tip keeps its place relative to the body; a bubble without one keeps its default tip.
        if (typeof annotation.tailX === 'number') {
          patch.tailX = node.x + ((annotation.tailX - finiteOr(annotation.x, 0)) * size.width) / Math.max(1, finiteOr(annotation.width, size.width));
        }
        if (typeof annotation.tailY === 'number') {
          patch.tailY = node.y + ((annotation.tailY - finiteOr(annotation.y, 0)) * size.height) / Math.max(1, finiteOr(annotation.height, size.height));
        }
      }
      return patch;
    }
    default:
      return { ...placed, width: Math.max(MIN_BOX, Math.abs(width * sx)), height: Math.max(MIN_BOX, Math.abs(height * sy)) };
  }
}

export interface HandleBox {
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
}

/** Smallest box the handles may make, in screen pixels. */
export const MIN_HANDLE_BOX = 5;

/** A handle step is refused when its box gets narrower or lower than 5 pixels, or turns inside out. */
export function acceptHandleBox(previous: HandleBox, next: HandleBox): HandleBox {
  return next.width < MIN_HANDLE_BOX || next.height < MIN_HANDLE_BOX ? previous : next;
}
