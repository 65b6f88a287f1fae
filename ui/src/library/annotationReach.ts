import type { Annotation, Size } from '../shared/annotation/types.ts';

/**
 * Stored annotations kept within reach of their picture. A record written by something else, or
 * damaged, may hold sizes such as 1e308, which the canvas cannot draw: such a record breaks the
 * drawing of every later screenshot, not only its own. So a record read from the library lies
 * within its picture's box grown by the picture's larger side on every side: positions outside it
 * drop the record, sizes, points and strokes are brought back into it.
 */

/** The reach around a picture whose size is unknown (0 or nonsense). */
const UNKNOWN_SIDE = 16384;

interface Reach {
  left: number;
  top: number;
  right: number;
  bottom: number;
  /** The widest anything may be: the reach's larger side. */
  span: number;
}

function reachOf({ width, height }: Size): Reach {
  const w = Number.isFinite(width) && width > 0 ? width : UNKNOWN_SIDE;
  const h = Number.isFinite(height) && height > 0 ? height : UNKNOWN_SIDE;
  const side = Math.max(w, h);
  return { left: -side, top: -side, right: w + side, bottom: h + side, span: Math.max(w, h) + 2 * side };
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const isNumber = (value: unknown): value is number => typeof value === 'number';

/** What became of one record: kept as it was, brought within reach, or left out. */
export type Mended = { kind: 'kept'; annotation: Annotation } | { kind: 'mended'; annotation: Annotation } | { kind: 'dropped' };

export function keepWithinReach(annotation: Annotation, picture: Size): Mended {
  const reach = reachOf(picture);
  const record: Record<string, unknown> = { ...annotation };
  let changed = false;
  const set = (key: string, value: unknown) => {
    if (!Object.is(record[key], value)) {
      record[key] = value;
      changed = true;
    }
  };
  // Where the record is: a place outside the reach is no place on this picture.
  const inside = (value: unknown, low: number, high: number) => !isNumber(value) || (Number.isFinite(value) && value >= low && value <= high);
  if (!inside(record.x, reach.left, reach.right) || !inside(record.y, reach.top, reach.bottom)) return { kind: 'dropped' };
  const x = isNumber(record.x) ? record.x : 0;
  const y = isNumber(record.y) ? record.y : 0;
  // A size runs from the record's place to an edge of the reach at most, either way.
  if (isNumber(record.width)) set('width', clamp(record.width, reach.left - x, reach.right - x));
  if (isNumber(record.height)) set('height', clamp(record.height, reach.top - y, reach.bottom - y));
  for (const key of ['radiusX', 'radiusY', 'radius', 'strokeWidth']) {
    const value = record[key];
    if (isNumber(value)) set(key, clamp(value, -reach.span, reach.span));
  }
  if (isNumber(record.fontSize)) set('fontSize', clamp(record.fontSize, 0, reach.span));
  if (isNumber(record.textLineHeight)) set('textLineHeight', clamp(record.textLineHeight, 0, 100));
  if (isNumber(record.rotation)) set('rotation', Number.isFinite(record.rotation) ? record.rotation % 360 : 0);
  for (const [key, low, high] of [
    ['tailX', reach.left, reach.right],
    ['tailY', reach.top, reach.bottom],
    ['startX', reach.left, reach.right],
    ['startY', reach.top, reach.bottom],
  ] as const) {
    const value = record[key];
    if (isNumber(value)) set(key, clamp(value, low, high));
  }
  if (Array.isArray(record.points)) {
    const points = record.points as unknown[];
    const within = points.map((value, index) => (isNumber(value) ? (index % 2 === 0 ? clamp(value, reach.left, reach.right) : clamp(value, reach.top, reach.bottom)) : value));
    if (within.some((value, index) => !Object.is(value, points[index]))) set('points', within);
  }
  if (Array.isArray(record.dash)) {
    const dash = record.dash as unknown[];
    const within = dash.map((value) => (isNumber(value) ? clamp(value, 0, reach.span) : value));
    if (within.some((value, index) => !Object.is(value, dash[index]))) set('dash', within);
  }
  const result = record as unknown as Annotation;
  return changed ? { kind: 'mended', annotation: result } : { kind: 'kept', annotation: annotation };
}

/** A screenshot's stored annotations within reach of its picture, with how many were mended and dropped. */
export function annotationsWithinReach(annotations: readonly Annotation[], picture: Size): { annotations: Annotation[]; mended: number; dropped: number } {
  const kept: Annotation[] = [];
  let mended = 0;
  let dropped = 0;
  for (const annotation of annotations) {
    const result = keepWithinReach(annotation, picture);
    if (result.kind === 'dropped') {
      dropped += 1;
      continue;
    }
    if (result.kind === 'mended') mended += 1;
    kept.push(result.annotation);
  }
  return { annotations: kept, mended, dropped };
}
