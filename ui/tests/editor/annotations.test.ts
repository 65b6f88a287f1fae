import { describe, expect, it } from 'vitest';
import { hasMinimumSpan, nextStepNumber, translateAnnotation } from '../../src/shared/annotation/annotations.ts';
import { annotationsFromCapture, getImageDimensions, imageOriginOnStage } from '../../src/shared/annotation/placement.ts';
import type { Annotation } from '../../src/shared/annotation/types.ts';

const arrow: Annotation = { id: 'a', type: 'arrow', x: 10, y: 10, points: [10, 10, 50, 50], dash: [10, 5], strokeWidth: 3 };
const speech: Annotation = { id: 's', type: 'speech', x: 0, y: 0, width: 120, height: 60, tailX: 30, tailY: 100 };
const ellipse: Annotation = { id: 'e', type: 'ellipse', x: 20, y: 20, startX: 10, startY: 15, radiusX: 10, radiusY: 5 };
const step = (stepNumber?: number): Annotation => ({ id: `s${stepNumber}`, type: 'step', x: 0, y: 0, ...(stepNumber !== undefined && { stepNumber }) });

describe('translateAnnotation', () => {
  it('returns the same record for (0, 0)', () => {
    expect(translateAnnotation(arrow, 0, 0)).toBe(arrow);
  });

  it.each<[string, Annotation, Partial<Annotation>]>([
    ['moves every point of a line', arrow, { x: 15, y: 7, points: [15, 7, 55, 47] }],
    ['moves a speech bubble with its tip', speech, { x: 5, y: -3, tailX: 35, tailY: 97 }],
    ['moves an ellipse with its start point, not its radii', ellipse, { x: 25, y: 17, startX: 15, startY: 12 }],
  ])('%s', (_name, record, moved) => {
    const copy = structuredClone(record);
    expect(translateAnnotation(record, 5, -3)).toEqual({ ...record, ...moved });
    expect(record).toEqual(copy);
  });
});

describe('nextStepNumber', () => {
  it.each<[string, Annotation[], number]>([
    ['one past the highest step', [step(1), step(5), step(2)], 6],
    ['a step without a number counts as none', [step()], 1],
    ['a step numbered 0 counts as none', [step(0)], 1],
    ['other types are ignored', [{ ...arrow, stepNumber: 9 }], 1],
    ['no annotations', [], 1],
    ['a corrupted stored number is ignored', [step(Number.NaN), step(2)], 3],
  ])('%s', (_name, list, expected) => {
    expect(nextStepNumber(list)).toBe(expected);
  });
});

describe('hasMinimumSpan', () => {
  it.each<[number[] | undefined, boolean]>([
    [[0, 0, 6, 8], true],
    [[0, 0, 40, 40, 3, 4], false],
    [[0, 0], false],
    [undefined, false],
  ])('%j → %s', (points, expected) => {
    expect(hasMinimumSpan(points)).toBe(expected);
  });
});

describe('picture placement', () => {
  it.each([
    ['fits inside a large viewport', 400, 300, { width: 1200, height: 800 }, { x: 400, y: 250 }],
    ['a tall picture sits near the top', 300, 1200, { width: 1200, height: 800 }, { x: 450, y: 72 }],
    ['a large picture is scaled down', 3000, 2000, { width: 1200, height: 800 }, { x: 583.5, y: 389 }],
    ['a viewport smaller than the padding fits at 1', 400, 300, { width: 200, height: 150 }, { x: 112, y: 112 }],
    ['a hidden (0 × 0) viewport', 400, 300, { width: 0, height: 0 }, { x: 112, y: 112 }],
  ])('%s', (_name, w, h, viewport, origin) => {
    expect(imageOriginOnStage(w, h, viewport)).toEqual(origin);
  });

  it.each([
    [3000, 2000, { width: 1200, height: 800 }, { stageWidth: 4167, stageHeight: 2778, fit: 0.288 }],
    [1920, 1080, { width: 1200, height: 800 }, { x: 220.5, y: 247, stageWidth: 2361, stageHeight: 1574 }],
    [800, 4000, { width: 1200, height: 800 }, { x: 200, y: 72, stageWidth: 1200, stageHeight: 4224, fit: 1 }],
    [400, 300, { width: 200, height: 150 }, { stageWidth: 624, stageHeight: 524, fit: 1 }],
  ])('stage for %i × %i in %j', (w, h, viewport, expected) => {
    expect(getImageDimensions(w, h, viewport)).toMatchObject(expected);
  });
});

describe('annotationsFromCapture', () => {
  const viewport = { width: 1200, height: 800 };

  it('keeps image-local annotations as they are, as copies', () => {
    const taken = annotationsFromCapture([arrow], 'image-local', 400, 300, viewport);
    expect(taken).toEqual([arrow]);
    expect(taken[0]).not.toBe(arrow);
    expect(taken[0]?.points).not.toBe(arrow.points);
    expect(taken[0]?.dash).not.toBe(arrow.dash);
  });

  it('gives the same list whatever viewport the picture arrives in', () => {
    const small = annotationsFromCapture([arrow], 'image-local', 400, 300, { width: 640, height: 480 });
    expect(small).toEqual(annotationsFromCapture([arrow], 'image-local', 400, 300, viewport));
  });

  it('moves stage-coordinate annotations back onto the picture', () => {
    const onStage = translateAnnotation(arrow, 400, 250);
    expect(annotationsFromCapture([onStage], undefined, 400, 300, viewport)).toEqual([arrow]);
  });

  it.each([undefined, null, []])('no annotations (%j) give an empty list', (list) => {
    expect(annotationsFromCapture(list, 'image-local', 400, 300, viewport)).toEqual([]);
  });
});
