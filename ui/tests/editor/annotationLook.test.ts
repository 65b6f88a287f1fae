import { describe, expect, it } from 'vitest';
import { normalizeBox } from '../../src/editor/annotationGeometry.ts';
import { annotationLook, type AnnotationLook } from '../../src/editor/annotationLook.ts';
import { speechBubblePath, speechTailGeometry } from '../../src/editor/speechBubble.ts';
import type { Annotation } from '../../src/shared/annotation/types.ts';

const record = (fields: Partial<Annotation> & Pick<Annotation, 'type'>): Annotation => ({ id: 'a', x: 0, y: 0, ...fields });
const look = (fields: Partial<Annotation> & Pick<Annotation, 'type'>) => annotationLook(record(fields));
/** Picks fields of a look of the given kind. */
const as = <K extends AnnotationLook['kind']>(value: AnnotationLook | null, kind: K) => {
  expect(value?.kind).toBe(kind);
  return value as Extract<AnnotationLook, { kind: K }>;
};

describe('normalizeBox', () => {
  it.each([
    [{ x: 100, y: 100, width: -50, height: -30 }, { x: 50, y: 70, width: 50, height: 30 }],
    [{ x: 10, y: 20, width: 30, height: 40 }, { x: 10, y: 20, width: 30, height: 40 }],
    [{ x: 10, y: 20 }, { x: 10, y: 20, width: 0, height: 0 }],
    [{ x: 10, y: 20, width: Number.NaN, height: Infinity }, { x: 10, y: 20, width: 0, height: 0 }],
  ])('%j → %j', (box, expected) => {
    expect(normalizeBox(box)).toEqual(expected);
  });
});

describe('what each kind draws', () => {
  it.each<[string, Partial<Annotation> & Pick<Annotation, 'type'>]>([
    ['a tool that makes no annotation', { type: 'select' }],
    ['a kind no tool makes', { type: 'sticker' }],
    ['an arrow of one point', { type: 'arrow', points: [1, 2] }],
    ['a line of three values', { type: 'line', points: [1, 2, 3] }],
    ['a freehand stroke of no points', { type: 'freehand', points: [] }],
    ['an arrow whose end is damaged', { type: 'arrow', points: [1, 2, Number.NaN, 4] }],
    ['a freehand stroke stored as no list', { type: 'freehand', points: 'x' as unknown as number[] }],
  ])('nothing for %s', (_name, fields) => {
    expect(look(fields)).toBeNull();
  });

  it('a rectangle drawn up and left covers the box from its far corner', () => {
    const rect = as(look({ type: 'rectangle', x: 100, y: 100, width: -50, height: -30, strokeColor: '#f00', strokeWidth: 3, dash: [10, 5] }), 'rect');
    expect(rect).toEqual({ kind: 'rect', box: { x: 50, y: 70, width: 50, height: 30 }, fill: 'transparent', opacity: 1, rotation: 0, stroke: '#f00', strokeWidth: 3, dash: [10, 5] });
  });

  it('a highlight is a see-through yellow box without outline', () => {
    const rect = as(look({ type: 'highlight', x: 100, y: 100, width: -50, height: -30, strokeColor: '#f00', strokeWidth: 3 }), 'rect');
    expect(rect).toMatchObject({ box: { x: 50, y: 70, width: 50, height: 30 }, fill: '#eab308', opacity: 0.3, stroke: undefined });
  });

  it('an ellipse is centred at its point', () => {
    expect(as(look({ type: 'ellipse', x: 40, y: 30, radiusX: 20, radiusY: 10, rotation: 15 }), 'ellipse')).toMatchObject({ x: 40, y: 30, radiusX: 20, radiusY: 10, rotation: 15, fill: 'transparent' });
  });

  it('an arrow has a 10 × 10 head; a freehand stroke of two points is a straight segment', () => {
    expect(as(look({ type: 'arrow', points: [5, 5, 5, 5] }), 'arrow')).toMatchObject({ points: [5, 5, 5, 5], headLength: 10, headWidth: 10 });
    expect(as(look({ type: 'freehand', points: [0, 0, 10, 10] }), 'line')).toMatchObject({ points: [0, 0, 10, 10], tension: 0.5 });
    expect(as(look({ type: 'line', points: [0, 0, 10, 10] }), 'line').tension).toBe(0);
  });

  it.each([
    ['no width', {}, 260],
    ['width 0', { width: 0 }, 60],
    ['width 30', { width: 30 }, 60],
    ['width 200', { width: 200 }, 200],
  ])('a text with %s is laid out that wide', (_name, fields, width) => {
    expect(as(look({ type: 'text', ...fields }), 'text').width).toBe(width);
  });

  it.each<[string, Partial<Annotation> & Pick<Annotation, 'type'>, Record<string, unknown>]>([
    ['text', { type: 'text' }, { fontSize: 20, lineHeight: 1.2, align: 'left', padding: 2, verticalAlign: 'top' }],
    ['textbox', { type: 'textbox' }, { fontSize: 16, lineHeight: 1.25, align: 'center', padding: 8, verticalAlign: 'middle' }],
    ['speech', { type: 'speech' }, { fontSize: 16, lineHeight: 1.25, align: 'left', padding: 12, verticalAlign: 'top' }],
  ])('%s text defaults', (_name, fields, expected) => {
    const value = annotationLook(record(fields)) as Extract<AnnotationLook, { text: unknown }>;
    expect(value.text).toMatchObject({ text: '', fontFamily: 'Inter, sans-serif', fontStyle: 'bold', textDecoration: '', wrap: 'word', ...expected });
  });

  it.each([
    ['is white without a fill', undefined, '#ffffff'],
    ['keeps a stored transparent fill', 'transparent', 'transparent'],
    ['keeps its colour', '#abc', '#abc'],
  ])('a text box %s', (_name, fillColor, fill) => {
    expect(as(look({ type: 'textbox', ...(fillColor !== undefined && { fillColor }) }), 'textbox').frame.fill).toBe(fill);
  });

  it.each([
    ['transparent', 'transparent', '#ffffff'],
    ['empty', '', '#ffffff'],
    ['a colour', '#abc', '#abc'],
  ])('a bubble with a %s fill', (_name, fillColor, fill) => {
    expect(as(look({ type: 'speech', fillColor }), 'speech').fill).toBe(fill);
  });

  it('a small bubble is drawn 60 × 36 with its default tip and outline', () => {
    for (const size of [{ width: 40, height: 20 }, { width: -80, height: -50 }]) {
      const bubble = as(look({ type: 'speech', x: 5, y: 6, ...size, strokeWidth: 1 }), 'speech');
      expect(bubble).toMatchObject({ x: 5, y: 6, width: 60, height: 36, tip: { x: 8, y: 48.6 }, strokeWidth: 1.5 });
      expect(bubble.path).toBe('M 14 0 H 46 Q 60 0 60 14 V 22 Q 60 36 46 36 H 25 L 8 48.6 L 15 36 H 14 Q 0 36 0 22 V 14 Q 0 0 14 0 Z');
    }
  });

  it('a bubble tip falls back coordinate by coordinate', () => {
    expect(as(look({ type: 'speech', x: 10, y: 10, width: 200, height: 100, tailX: 60 }), 'speech').tip).toEqual({ x: 50, y: 124 });
  });

  it.each([
    [7, '7', { x: -5, y: -8 }],
    [12, '12', { x: -10, y: -8 }],
    [undefined, '1', { x: -5, y: -8 }],
    [Number.NaN, '1', { x: -5, y: -8 }],
  ])('step %s shows "%s" with its text corner at %j from the centre', (stepNumber, label, labelOffset) => {
    const step = as(look({ type: 'step', x: 50, y: 50, ...(stepNumber !== undefined && { stepNumber }) }), 'step');
    expect(step).toMatchObject({ x: 50, y: 50, radius: 20, label, labelOffset });
  });

  it('damaged stored numbers are drawn with the fallbacks and the record is left as it was', () => {
    const stored = record({ type: 'text', x: Number.NaN, y: Infinity, width: Number.NaN, fontSize: Number.NaN, rotation: Number.NaN, textLineHeight: -1 });
    const copy = structuredClone(stored);
    const text = as(annotationLook(stored), 'text');
    expect(text).toMatchObject({ x: 0, y: 0, width: 260, rotation: 0, text: { fontSize: 20, lineHeight: 1.2 } });
    expect(stored).toEqual(copy);
    // A negative stored radius would make the canvas throw while drawing.
    expect(as(look({ type: 'ellipse', radiusX: -5, radiusY: Number.NaN }), 'ellipse')).toMatchObject({ radiusX: 5, radiusY: 0 });
    expect(as(look({ type: 'step', radius: -3 }), 'step').radius).toBe(20);
    expect(as(look({ type: 'line', points: [0, 0, Number.NaN, 1, 10, 10] }), 'line').points).toEqual([0, 0, 10, 10]);
  });
});

describe('speech bubble geometry', () => {
  it('a 200 × 100 bubble has its tail base from 46 to 74 and its default tip at (34.8, 124)', () => {
    expect(speechTailGeometry(200, 100)).toEqual({ leftX: 46, rightX: 74, defaultTipX: 34.8, defaultTipY: 124 });
  });

  it.each([
    ['less than 4 below the bottom edge', 100, 102, 'L 100 104'],
    ['above the bubble', 100, -20, 'L 100 104'],
    ['left of the bubble', -40, 150, 'L 0 150'],
    ['right of the bubble', 300, 150, 'L 200 150'],
  ])('a tip %s is held to the outline', (_name, tipX, tipY, segment) => {
    expect(speechBubblePath(200, 100, tipX, tipY)).toContain(`H 74 ${segment} L 46 100`);
  });
});
