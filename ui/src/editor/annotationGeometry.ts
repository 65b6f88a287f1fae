import type { Annotation } from '../shared/annotation/types.ts';

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A finite number, or the fallback for anything else (absent, NaN, ±Infinity, not a number). */
export function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** A finite number above 0, or the fallback: sizes where absent, 0 or nonsense all mean "default". */
export function positiveOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;
}

/** The box with non-negative sizes; a box drawn up or left of its start keeps its place. */
export function normalizeBox(annotation: Pick<Annotation, 'x' | 'y' | 'width' | 'height'>): Box {
  const x = finiteOr(annotation.x, 0);
  const y = finiteOr(annotation.y, 0);
  const w = finiteOr(annotation.width, 0);
  const h = finiteOr(annotation.height, 0);
  return { x: w < 0 ? x + w : x, y: h < 0 ? y + h : y, width: Math.abs(w), height: Math.abs(h) };
}

/**
 * The drawable values of a flat point list: pairs with a non-finite coordinate (a damaged stored
 * record) are left out rather than handed to the canvas, which would drop the whole path.
 */
export function finitePoints(points: unknown): number[] {
  if (!Array.isArray(points)) return [];
  const out: number[] = [];
  for (let i = 0; i + 1 < points.length; i += 2) {
    const px: unknown = points[i];
    const py: unknown = points[i + 1];
    if (typeof px === 'number' && typeof py === 'number' && Number.isFinite(px) && Number.isFinite(py)) out.push(px, py);
  }
  return out;
}

/** (x, y) turned clockwise by `degrees` about the origin (screen axes: y grows downwards). */
export function rotateVector(x: number, y: number, degrees: number): { x: number; y: number } {
  if (degrees === 0) return { x, y };
  const rad = (degrees * Math.PI) / 180;
  const cos = Math.cos(rad);
  const sin = Math.sin(rad);
  return { x: x * cos - y * sin, y: x * sin + y * cos };
}
