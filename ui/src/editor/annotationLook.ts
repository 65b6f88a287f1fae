// How each kind of annotation looks, as plain values the scene components draw. Records keep what
// was stored; every fallback here is applied at drawing time only, so a damaged or partial record
// from the library is drawn sensibly and never rewritten.
import { finiteOr, finitePoints, normalizeBox, positiveOr, type Box } from './annotationGeometry.ts';
import { speechBubblePath, speechDrawnSize, speechTipLocal } from './speechBubble.ts';
import type { Annotation } from '../shared/annotation/types.ts';

export const DEFAULT_FONT_FAMILY = 'Inter, sans-serif';
export const DEFAULT_FONT_STYLE = 'bold';
export const DEFAULT_TEXT_WIDTH = 260;
export const MIN_TEXT_WIDTH = 60;
export const STEP_RADIUS = 20;
export const ARROW_HEAD = 10;
export const BLUR_RADIUS = 28;
export const PIXEL_BLOCK = 12;
export const SPEECH_SHADOW = { color: 'rgba(16, 24, 40, 0.12)', blur: 8, offsetX: 0, offsetY: 2 } as const;

export interface StrokeLook {
  stroke: string | undefined;
  strokeWidth: number | undefined;
  dash: number[] | undefined;
}

export interface TextLook {
  text: string;
  fontSize: number;
  fontFamily: string;
  fontStyle: string;
  textDecoration: string;
  fill: string | undefined;
  lineHeight: number;
  padding: number;
  align: string;
  verticalAlign: 'top' | 'middle';
  wrap: 'word';
}

export type AnnotationLook =
  | ({ kind: 'rect'; box: Box; fill: string; opacity: number; rotation: number } & StrokeLook)
  | ({ kind: 'ellipse'; x: number; y: number; radiusX: number; radiusY: number; fill: string; rotation: number } & StrokeLook)
  | ({ kind: 'arrow'; points: number[]; headLength: number; headWidth: number } & StrokeLook)
  | ({ kind: 'line'; points: number[]; tension: number } & StrokeLook)
  | { kind: 'text'; x: number; y: number; width: number; rotation: number; text: TextLook }
  | {
      kind: 'textbox';
      x: number;
      y: number;
      width: number;
      height: number;
      rotation: number;
      frame: { fill: string; stroke: string | undefined; strokeWidth: number | undefined; cornerRadius: number };
      text: TextLook;
    }
  | {
      kind: 'speech';
      x: number;
      y: number;
      width: number;
      height: number;
      rotation: number;
      tip: { x: number; y: number };
      path: string;
      fill: string;
      stroke: string | undefined;
      strokeWidth: number;
      text: TextLook;
    }
  | {
      kind: 'step';
      x: number;
      y: number;
      radius: number;
      rotation: number;
      color: string | undefined;
      label: string;
      labelOffset: { x: number; y: number };
      fontFamily: string;
    }
  | { kind: 'redaction'; mode: 'blur' | 'pixelate'; box: Box; rotation: number; stroke: string | undefined; strokeWidth: number | undefined };

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);
/** A stored text, or the fallback when absent or empty. */
const textOr = (value: unknown, fallback: string): string => {
  const t = text(value);
  return t === undefined || t === '' ? fallback : t;
};

function strokeOf(annotation: Annotation, withDash: boolean): StrokeLook {
  const dash = Array.isArray(annotation.dash) && annotation.dash.every((v) => typeof v === 'number' && Number.isFinite(v) && v >= 0)
    ? [...annotation.dash]
    : undefined;
  const width = annotation.strokeWidth;
  return {
    stroke: text(annotation.strokeColor),
    strokeWidth: typeof width === 'number' && Number.isFinite(width) && width >= 0 ? width : undefined,
    dash: withDash ? dash : undefined,
  };
}

function textLook(annotation: Annotation, defaults: { fontSize: number; lineHeight: number; align: string; padding: number; verticalAlign: 'top' | 'middle' }): TextLook {
  return {
    text: text(annotation.text) ?? '',
    fontSize: positiveOr(annotation.fontSize, defaults.fontSize),
    fontFamily: textOr(annotation.fontFamily, DEFAULT_FONT_FAMILY),
    fontStyle: textOr(annotation.fontStyle, DEFAULT_FONT_STYLE),
    textDecoration: text(annotation.textDecoration) ?? '',
    fill: text(annotation.strokeColor),
    lineHeight: positiveOr(annotation.textLineHeight, defaults.lineHeight),
    padding: defaults.padding,
    align: textOr(annotation.textAlign, defaults.align),
    verticalAlign: defaults.verticalAlign,
    wrap: 'word',
  };
}

/** The look of one annotation, or null for a kind that draws nothing or a record too incomplete to draw. */
export function annotationLook(annotation: Annotation): AnnotationLook | null {
  const x = finiteOr(annotation.x, 0);
  const y = finiteOr(annotation.y, 0);
  const rotation = finiteOr(annotation.rotation, 0);
  switch (annotation.type) {
    case 'rectangle':
      return { kind: 'rect', box: normalizeBox(annotation), fill: textOr(annotation.fillColor, 'transparent'), opacity: 1, rotation, ...strokeOf(annotation, true) };
    case 'highlight':
      return {
        kind: 'rect',
        box: normalizeBox(annotation),
        fill: textOr(annotation.fillColor, '#eab308'),
        opacity: 0.3,
        rotation,
        stroke: undefined,
        strokeWidth: undefined,
        dash: undefined,
      };
    case 'ellipse':
      return {
        kind: 'ellipse',
        x,
        y,
        // A negative radius would make the canvas throw; stored radii are never negative.
        radiusX: Math.abs(finiteOr(annotation.radiusX, 0)),
        radiusY: Math.abs(finiteOr(annotation.radiusY, 0)),
        fill: textOr(annotation.fillColor, 'transparent'),
        rotation,
        ...strokeOf(annotation, true),
      };
    case 'arrow': {
      const points = finitePoints(annotation.points);
      if (points.length < 4) return null;
      return { kind: 'arrow', points, headLength: ARROW_HEAD, headWidth: ARROW_HEAD, ...strokeOf(annotation, true) };
    }
    case 'line': {
      const points = finitePoints(annotation.points);
      if (points.length < 4) return null;
      return { kind: 'line', points, tension: 0, ...strokeOf(annotation, true) };
    }
    case 'freehand': {
      const points = finitePoints(annotation.points);
      if (points.length < 2) return null;
      return { kind: 'line', points, tension: 0.5, ...strokeOf(annotation, true) };
    }
    case 'text': {
      const width = finiteOr(annotation.width, DEFAULT_TEXT_WIDTH);
      return {
        kind: 'text',
        x,
        y,
        width: Math.max(MIN_TEXT_WIDTH, width),
        rotation,
        text: textLook(annotation, { fontSize: 20, lineHeight: 1.2, align: 'left', padding: 2, verticalAlign: 'top' }),
      };
    }
    case 'textbox': {
      const stroke = strokeOf(annotation, false);
      return {
        kind: 'textbox',
        x,
        y,
        width: finiteOr(annotation.width, 0),
        height: finiteOr(annotation.height, 0),
        rotation,
        frame: { fill: textOr(annotation.fillColor, '#ffffff'), stroke: stroke.stroke, strokeWidth: stroke.strokeWidth, cornerRadius: 4 },
        text: textLook(annotation, { fontSize: 16, lineHeight: 1.25, align: 'center', padding: 8, verticalAlign: 'middle' }),
      };
    }
    case 'speech': {
      const { width, height } = speechDrawnSize(annotation);
      const tip = speechTipLocal(annotation, width, height);
      const fill = textOr(annotation.fillColor, 'transparent');
      return {
        kind: 'speech',
        x,
        y,
        width,
        height,
        rotation,
        tip,
        path: speechBubblePath(width, height, tip.x, tip.y),
        fill: fill === 'transparent' ? '#ffffff' : fill,
        stroke: text(annotation.strokeColor),
        strokeWidth: Math.max(1.5, strokeOf(annotation, false).strokeWidth ?? 0),
        text: textLook(annotation, { fontSize: 16, lineHeight: 1.25, align: 'left', padding: 12, verticalAlign: 'top' }),
      };
    }
    case 'step': {
      const n = annotation.stepNumber;
      const number = typeof n === 'number' && Number.isFinite(n) ? n : 1;
      return {
        kind: 'step',
        x,
        y,
        radius: positiveOr(annotation.radius, STEP_RADIUS),
        rotation,
        color: text(annotation.strokeColor),
        label: String(number),
        labelOffset: { x: number < 10 ? -5 : -10, y: -8 },
        fontFamily: textOr(annotation.fontFamily, DEFAULT_FONT_FAMILY),
      };
    }
    case 'blur':
    case 'pixelate': {
      const stroke = strokeOf(annotation, false);
      return { kind: 'redaction', mode: annotation.type === 'blur' ? 'blur' : 'pixelate', box: normalizeBox(annotation), rotation, stroke: stroke.stroke, strokeWidth: stroke.strokeWidth };
    }
    default:
      return null;
  }
}
