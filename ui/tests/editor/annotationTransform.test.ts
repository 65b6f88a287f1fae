import { describe, expect, it } from 'vitest';
import { patchAnnotation } from '../../src/shared/annotation/annotations.ts';
import {
  acceptHandleBox,
  hitBandWidth,
  movePatch,
  reflowStartSize,
  reflowStep,
  reflowTextWidth,
  transformPatch,
  type NodeTransform,
} from '../../src/editor/annotationTransform.ts';
import type { Annotation, AnnotationPatch } from '../../src/shared/annotation/types.ts';

const record = (fields: Partial<Annotation> & Pick<Annotation, 'type'>): Annotation => ({ id: 'a', x: 0, y: 0, ...fields });
const node = (fields: Partial<NodeTransform>): NodeTransform => ({ x: 0, y: 0, rotation: 0, scaleX: 1, scaleY: 1, ...fields });
const identity = { mapPoint: (p: { x: number; y: number }) => p };

describe('a move', () => {
  it.each<[string, Annotation, AnnotationPatch]>([
    ['a box drawn up and left keeps its negative size', record({ type: 'rectangle', x: 100, y: 100, width: -40, height: -30 }), { x: 110, y: 105 }],
    ['an arrow moves every point', record({ type: 'arrow', x: 10, y: 10, points: [10, 10, 110, 60] }), { x: 20, y: 15, points: [20, 15, 120, 65] }],
    ['a bubble moves with its tip', record({ type: 'speech', x: 0, y: 0, width: 100, height: 50, tailX: 30, tailY: 90 }), { x: 10, y: 5, tailX: 40, tailY: 95 }],
    // Writing a made-up tip would make the tail jump on a plain move.
    ['a bubble without a tip keeps its drawn default tip', record({ type: 'speech', x: 0, y: 0, width: 100, height: 50 }), { x: 10, y: 5 }],
    ['an ellipse keeps its drag start', record({ type: 'ellipse', x: 50, y: 50, startX: 40, startY: 45, radiusX: 10, radiusY: 5 }), { x: 60, y: 55 }],
  ])('%s', (_name, annotation, expected) => {
    expect(movePatch(annotation, { x: 10, y: 5 })).toEqual(expected);
  });
});

describe('a finished transform', () => {
  it.each<[string, Annotation, Partial<NodeTransform>, Record<string, unknown>, AnnotationPatch]>([
    ['a box stores its place, turn and scaled size', record({ type: 'rectangle', x: 100, y: 100, width: -40, height: 30 }), { x: 60, y: 100, rotation: 30, scaleX: 2, scaleY: 0.5 }, {}, { x: 60, y: 100, rotation: 30, width: 80, height: 15 }],
    ['a box is held at 5 × 5', record({ type: 'blur', width: 100, height: 100 }), { scaleX: 0.02, scaleY: 0.01 }, {}, { x: 0, y: 0, rotation: 0, width: 5, height: 5 }],
    ['an ellipse is held at radii of 2', record({ type: 'ellipse', radiusX: 10, radiusY: 10 }), { scaleX: 3, scaleY: 0.1 }, {}, { x: 0, y: 0, rotation: 0, radiusX: 30, radiusY: 2 }],
    ['a step stays a circle', record({ type: 'step', radius: 20 }), { scaleX: 1.5, scaleY: 0.5 }, {}, { x: 0, y: 0, rotation: 0, radius: 30 }],
    ['a step is held at radius 8', record({ type: 'step', radius: 20 }), { scaleX: 0.2, scaleY: 0.2 }, {}, { x: 0, y: 0, rotation: 0, radius: 8 }],
    ['a text stores its reflowed width and no height', record({ type: 'text', width: 200, height: 40 }), { x: 5, y: 6 }, { textWidth: 300 }, { x: 5, y: 6, rotation: 0, width: 300, height: undefined }],
    ['a text box stores the reflow size', record({ type: 'textbox', width: 200, height: 100 }), {}, { reflow: { width: 60, height: 24 } }, { x: 0, y: 0, rotation: 0, width: 60, height: 24 }],
    [
      'a bubble scales its tip with the body',
      record({ type: 'speech', x: 0, y: 0, width: 200, height: 100, tailX: 100, tailY: 150 }),
      { x: 10, y: 20 },
      { reflow: { width: 300, height: 50 } },
      { x: 10, y: 20, rotation: 0, width: 300, height: 50, tailX: 160, tailY: 95 },
    ],
  ])('%s', (_name, annotation, state, extra, expected) => {
    expect(transformPatch(annotation, node(state), { ...identity, ...extra })).toEqual(expected);
  });

  it('a text has its height cleared from the record', () => {
    const text = record({ type: 'text', width: 200, height: 40 });
    expect(patchAnnotation(text, transformPatch(text, node({}), { ...identity, textWidth: 300 }))).not.toHaveProperty('height');
  });

  it('a resized arrow bakes the scale into its points', () => {
    const arrow = record({ type: 'arrow', x: 10, y: 10, points: [10, 10, 110, 60], strokeWidth: 3 });
    const patch = transformPatch(arrow, node({ x: 5, scaleX: 2, scaleY: 1 }), { mapPoint: (p) => ({ x: 5 + p.x * 2, y: p.y }) });
    expect(patch).toEqual({ points: [25, 10, 225, 60], x: 25, y: 10 });
  });
});

describe('reflow of text kinds', () => {
  it.each([
    ['a stored size', { width: 200, height: 100 }, { width: 200, height: 100 }],
    ['no size, type size 30', { fontSize: 30 }, { width: 260, height: 42 }],
    ['no size, no type size', {}, { width: 260, height: 32 }],
  ])('starts from %s', (_name, fields, expected) => {
    expect(reflowStartSize(record({ type: 'textbox', ...fields }))).toEqual(expected);
  });

  it.each([
    [{ width: 200, height: 100 }, 1.5, 3, { width: 300, height: 300 }],
    [{ width: 200, height: 100 }, 0.01, 0.01, { width: 60, height: 24 }],
    [{ width: 200, height: 100 }, -2, 0, { width: 400, height: 100 }],
  ])('%j scaled by (%s, %s) → %j', (size, sx, sy, expected) => {
    expect(reflowStep(size, sx, sy)).toEqual(expected);
  });

  it('a text never wraps narrower than 60', () => {
    expect(reflowTextWidth(200, 1.5)).toBe(300);
    expect(reflowTextWidth(200, 0.1)).toBe(60);
  });
});

describe('the handles', () => {
  const before = { x: 0, y: 0, width: 50, height: 50, rotation: 0 };
  it.each([
    ['a box of 5 × 5', { width: 5, height: 5 }, true],
    ['a box narrower than 5', { width: 4.9, height: 50 }, false],
    ['a box lower than 5', { width: 50, height: 3 }, false],
    ['a box turned inside out', { width: -20, height: 50 }, false],
  ])('%s: accepted %s', (_name, size, accepted) => {
    const next = { ...before, ...size };
    expect(acceptHandleBox(before, next)).toBe(accepted ? next : before);
  });

  it.each([
    [undefined, 16],
    [3, 16],
    [10, 20],
  ])('a stroke of width %s is pressable %s wide', (strokeWidth, width) => {
    expect(hitBandWidth(strokeWidth)).toBe(width);
  });
});
