import { describe, expect, it } from 'vitest';
import {
  extendShape,
  hasStrokeExtent,
  pressOutcome,
  releaseShape,
  startDrawing,
  type DrawingStyle,
  type PressContext,
} from '../../src/editor/drawingRules.ts';
import type { Annotation, EditorTool, Point } from '../../src/shared/annotation/types.ts';

const style: DrawingStyle = { strokeColor: '#ef4444', strokeWidth: 3, fillColor: 'transparent', lineStyle: 'solid' };

/** Press at the first point, move through the others, release: what the release makes of it. */
function drag(tool: EditorTool, ...points: Point[]) {
  const [first, ...moves] = points;
  const start = startDrawing(tool, first ?? { x: 0, y: 0 }, style, 'id-1', 1);
  if (start.kind !== 'shape') throw new Error(`${tool} draws no shape`);
  return releaseShape(moves.reduce<Annotation>((shape, p) => extendShape(shape, p), start.shape));
}

describe('a press on the stage', () => {
  const background: PressContext = { pans: false, target: 'background', hasPointer: true };
  it.each<[string, EditorTool, Partial<PressContext>, string]>([
    ['a pan press is left to the view', 'rectangle', { pans: true }, 'ignore'],
    ['the hand draws nothing', 'hand', {}, 'ignore'],
    ['the transform handles take their own press', 'rectangle', { target: 'transform-handles' }, 'ignore'],
    ['an annotation takes its own press', 'rectangle', { target: 'annotation' }, 'ignore'],
    ['select on the background deselects', 'select', {}, 'deselect'],
    ['select on anything else does nothing', 'select', { target: 'other' }, 'ignore'],
    ['crop has no canvas action', 'crop', {}, 'ignore'],
    ['no pointer position starts nothing', 'arrow', { hasPointer: false }, 'ignore'],
    ['a drawing tool draws', 'ellipse', {}, 'draw'],
    ['a drawing tool draws over a text or other node', 'step', { target: 'other' }, 'draw'],
  ])('%s', (_name, tool, press, outcome) => {
    expect(pressOutcome(tool, { ...background, ...press })).toBe(outcome);
  });
});

describe('starting an annotation', () => {
  const at = { x: 40, y: 30 };
  it.each<[EditorTool, object]>([
    ['rectangle', { type: 'rectangle', x: 40, y: 30, width: 0, height: 0 }],
    ['ellipse', { x: 40, y: 30, startX: 40, startY: 30 }],
    ['arrow', { points: [40, 30, 40, 30] }],
    ['freehand', { points: [40, 30] }],
    ['speech', { width: 0, height: 0 }],
  ])('%s', (tool, fields) => {
    const start = startDrawing(tool, at, style, 'id-1', 1);
    expect(start).toMatchObject({ kind: 'shape', shape: { id: 'id-1', strokeColor: '#ef4444', strokeWidth: 3, fillColor: 'transparent', ...fields } });
  });

  it('places a step at once with the counter and radius 20', () => {
    expect(startDrawing('step', at, style, 'id-1', 7)).toMatchObject({ kind: 'step', record: { type: 'step', x: 40, y: 30, stepNumber: 7, radius: 20 } });
  });

  it('opens a text at the press point', () => {
    expect(startDrawing('text', at, style, 'id-1', 1)).toEqual({ kind: 'text', anchor: at });
  });

  it.each([
    ['transparent', '#eab308'],
    ['#22c55e', '#22c55e'],
  ])('a highlight drawn with the fill %s gets %s', (fillColor, expected) => {
    const start = startDrawing('highlight', at, { ...style, fillColor }, 'id-1', 1);
    expect(start.kind === 'shape' && start.shape.fillColor).toBe(expected);
  });

  it.each([
    ['solid', undefined],
    ['dashed', [10, 5]],
    ['dotted', [2, 6]],
  ] as const)('the %s line style gives the dash %j', (lineStyle, dash) => {
    const start = startDrawing('line', at, { ...style, lineStyle }, 'id-1', 1);
    expect(start.kind === 'shape' && start.shape.dash).toEqual(dash);
  });
});

describe('the minimum sizes of a release', () => {
  it.each<[string, EditorTool, Point[], boolean]>([
    ['a click without a move under the rectangle', 'rectangle', [{ x: 5, y: 5 }], false],
    ['a rectangle 8 wide', 'rectangle', [{ x: 0, y: 0 }, { x: 8, y: 40 }], false],
    ['a rectangle 9 by 9', 'rectangle', [{ x: 0, y: 0 }, { x: 9, y: 9 }], true],
    ['a blur drawn up and to the left', 'blur', [{ x: 50, y: 50 }, { x: 20, y: 10 }], true],
    ['an ellipse with a radius of exactly 4', 'ellipse', [{ x: 0, y: 0 }, { x: 8, y: 30 }], false],
    ['an ellipse with radii above 4', 'ellipse', [{ x: 0, y: 0 }, { x: 10, y: 10 }], true],
    ['a line exactly 10 long', 'line', [{ x: 0, y: 0 }, { x: 6, y: 8 }], true],
    ['an arrow 9 long', 'arrow', [{ x: 0, y: 0 }, { x: 9, y: 0 }], false],
    ['a freehand stroke with a single move', 'freehand', [{ x: 0, y: 0 }, { x: 50, y: 0 }], false],
    ['a freehand jitter within 10', 'freehand', [{ x: 0, y: 0 }, { x: 3, y: 4 }, { x: 5, y: 2 }, { x: 1, y: 1 }], false],
    ['a freehand stroke of three points', 'freehand', [{ x: 0, y: 0 }, { x: 20, y: 0 }, { x: 40, y: 0 }], true],
    // Its end meets its start: a drawn loop, not a tap.
    ['a closed freehand loop', 'freehand', [{ x: 0, y: 0 }, { x: 60, y: 0 }, { x: 60, y: 60 }, { x: 0, y: 60 }, { x: 0, y: 0 }], true],
  ])('%s: kept %s', (_name, tool, points, kept) => {
    expect(drag(tool, ...points).kind).toBe(kept ? 'commit' : 'drop');
  });

  it('commits the shape as the last move left it, signed sizes included', () => {
    expect(drag('rectangle', { x: 100, y: 100 }, { x: 80, y: 90 }, { x: 60, y: 70 })).toMatchObject({
      kind: 'commit',
      record: { x: 100, y: 100, width: -40, height: -30 },
    });
  });

  it('centres an ellipse in the box of the press and the pointer', () => {
    expect(drag('ellipse', { x: 10, y: 20 }, { x: 50, y: 100 })).toMatchObject({ record: { x: 30, y: 60, radiusX: 20, radiusY: 40, startX: 10, startY: 20 } });
  });

  it('keeps every move point of a freehand stroke', () => {
    expect(drag('freehand', { x: 0, y: 0 }, { x: 5, y: 5 }, { x: 20, y: 5 })).toMatchObject({ record: { points: [0, 0, 5, 5, 20, 5] } });
  });

  it('judges a stroke by how far it reaches, not where it ends', () => {
    expect(hasStrokeExtent([0, 0, 30, 30, 0, 1])).toBe(true);
    expect(hasStrokeExtent([0, 0, 6, 8])).toBe(false);
  });
});

describe('text boxes and speech bubbles', () => {
  it.each<[EditorTool, Point, Point, string]>([
    ['textbox', { x: 0, y: 0 }, { x: 20, y: 40 }, 'drop'],
    ['speech', { x: 0, y: 0 }, { x: 40, y: 20 }, 'drop'],
    ['textbox', { x: 0, y: 0 }, { x: 21, y: 21 }, 'text-form'],
  ])('%s dragged from %j to %j: %s', (tool, from, to, kind) => {
    expect(drag(tool, from, to).kind).toBe(kind);
  });

  it('gives a bubble its default tip and anchors the form at its centre', () => {
    expect(drag('speech', { x: 200, y: 100 }, { x: 300, y: 160 })).toEqual({
      kind: 'text-form',
      target: expect.objectContaining({ x: 200, y: 100, width: 100, height: 60, tailX: 220, tailY: 200 }),
      anchor: { x: 250, y: 130 },
    });
  });

  it('turns a bubble dragged up and to the left into the same box drawn the usual way', () => {
    expect(drag('speech', { x: 300, y: 160 }, { x: 200, y: 100 })).toEqual({
      kind: 'text-form',
      target: expect.objectContaining({ x: 200, y: 100, width: 100, height: 60, tailX: 220, tailY: 200 }),
      anchor: { x: 250, y: 130 },
    });
  });
});

describe('a freehand stroke in progress', () => {
  it('grows in time linear in its points: no move copies the points before it', () => {
    const start = startDrawing('freehand', { x: 0, y: 0 }, style, 'id-1', 1);
    if (start.kind !== 'shape') throw new Error('no shape');
    let reads = 0;
    const counted = new Proxy(start.shape.points ?? [], {
      get(target, key, receiver) {
        if (typeof key === 'string' && /^\d+$/.test(key)) reads += 1;
        return Reflect.get(target, key, receiver);
      },
    });
    let shape: Annotation = { ...start.shape, points: counted };
    const moves = 20_000;
    for (let i = 1; i <= moves; i++) shape = extendShape(shape, { x: i, y: i % 7 });
    expect(shape.points).toHaveLength(2 * (moves + 1));
    expect(shape.points?.slice(-4)).toEqual([moves - 1, (moves - 1) % 7, moves, moves % 7]);
    expect(reads).toBeLessThan(4 * moves);
  });
});
