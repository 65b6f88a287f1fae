import { finiteOr } from './annotationGeometry.ts';
import type { Annotation } from '../shared/annotation/types.ts';

/** The smallest bubble drawn; smaller or negative sizes are raised side by side. */
export const SPEECH_MIN_WIDTH = 60;
export const SPEECH_MIN_HEIGHT = 36;

export interface SpeechTail {
  /** Ends of the tail's base on the bottom edge, bubble-local. */
  leftX: number;
  rightX: number;
  /** The tip used when the record has no tail point, bubble-local. */
  defaultTipX: number;
  defaultTipY: number;
}

/** Where a lower bound exceeds its upper bound, the upper bound wins. */
const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

export function speechTailGeometry(width: number, height: number): SpeechTail {
  const centre = Math.max(18, Math.min(width - 18, 0.3 * width));
  const base = Math.max(14, Math.min(28, 0.14 * width));
  return {
    leftX: centre - base / 2,
    rightX: centre + base / 2,
    defaultTipX: Math.max(8, centre - 0.9 * base),
    defaultTipY: height + Math.max(12, Math.min(24, 0.35 * height)),
  };
}

/** The outline of a bubble of width × height with its tail's tip at (tipX, tipY), as SVG path data. */
export function speechBubblePath(width: number, height: number, tipX: number, tipY: number): string {
  const w = width;
  const h = height;
  const r = Math.max(4, Math.min(14, w / 2 - 1, h / 2 - 1));
  const tail = speechTailGeometry(w, h);
  const left = clamp(tail.leftX, r + 1, w - r - 5);
  const right = clamp(tail.rightX, left + 4, w - r - 1);
  const tx = clamp(tipX, 0, w);
  const ty = Math.max(h + 4, tipY);
  const n = (value: number) => String(value);
  return [
    `M ${n(r)} 0`,
    `H ${n(w - r)}`,
    `Q ${n(w)} 0 ${n(w)} ${n(r)}`,
    `V ${n(h - r)}`,
    `Q ${n(w)} ${n(h)} ${n(w - r)} ${n(h)}`,
    `H ${n(right)}`,
    `L ${n(tx)} ${n(ty)}`,
    `L ${n(left)} ${n(h)}`,
    `H ${n(r)}`,
    `Q 0 ${n(h)} 0 ${n(h - r)}`,
    `V ${n(r)}`,
    `Q 0 0 ${n(r)} 0`,
    'Z',
  ].join(' ');
}

/** The size a bubble is drawn at. */
export function speechDrawnSize(annotation: Pick<Annotation, 'width' | 'height'>): { width: number; height: number } {
  return {
    width: Math.max(SPEECH_MIN_WIDTH, finiteOr(annotation.width, 0)),
    height: Math.max(SPEECH_MIN_HEIGHT, finiteOr(annotation.height, 0)),
  };
}

/**
 * The tip relative to the bubble's corner for a bubble drawn width × height; each coordinate
 * falls back to the default tip on its own.
 */
export function speechTipLocal(
  annotation: Pick<Annotation, 'x' | 'y' | 'tailX' | 'tailY'>,
  width: number,
  height: number,
): { x: number; y: number } {
  const tail = speechTailGeometry(width, height);
  const x = finiteOr(annotation.x, 0);
  const y = finiteOr(annotation.y, 0);
  const tailX = annotation.tailX;
  const tailY = annotation.tailY;
  return {
    x: typeof tailX === 'number' && Number.isFinite(tailX) ? tailX - x : tail.defaultTipX,
    y: typeof tailY === 'number' && Number.isFinite(tailY) ? tailY - y : tail.defaultTipY,
  };
}
