import { describe, expect, it } from 'vitest';
import { isAnnotationNode, stagePointerPosition, type InvertibleTransform, type PointLike, type SceneNodeLike } from '../../src/editor/stagePointer.ts';

/** x' = scale·x + dx, and so on for y: the view's zoom and pan, or a group's place on it. */
function transform(scale: number, dx = 0, dy = 0): InvertibleTransform {
  return {
    copy: () => transform(scale, dx, dy),
    invert: () => transform(1 / scale, -dx / scale, -dy / scale),
    point: (p: PointLike) => ({ x: scale * p.x + dx, y: scale * p.y + dy }),
  };
}

function stage(options: { scale?: number; dx?: number; dy?: number; attached?: boolean; pointer?: PointLike | null }) {
  const container = { getBoundingClientRect: () => ({ left: 30, top: 10 }) } as HTMLElement;
  return {
    container: () => (options.attached === false ? null : container),
    getPointerPosition: () => options.pointer ?? null,
    getAbsoluteTransform: () => transform(options.scale ?? 1, options.dx ?? 0, options.dy ?? 0),
  };
}

describe('stagePointerPosition', () => {
  const mouse = { evt: { clientX: 130, clientY: 50 } };
  it.each([
    ['a mouse point on a stage zoomed to 2', stage({ scale: 2 }), mouse, { x: 50, y: 20 }],
    ['a mouse point on a zoomed and panned stage', stage({ scale: 2, dx: -100, dy: 40 }), mouse, { x: 100, y: 0 }],
    ['the first touch of a touch event', stage({ scale: 2 }), { evt: { touches: [{ clientX: 50, clientY: 30 }, { clientX: 0, clientY: 0 }] } }, { x: 10, y: 10 }],
    ['the scene\'s last pointer place when the event has none', stage({ scale: 2, pointer: { x: 40, y: 60 } }), { evt: {} }, { x: 20, y: 30 }],
  ])('%s', (_name, scene, event, expected) => {
    expect(stagePointerPosition(scene, event)).toEqual(expected);
  });

  it('gives the point in the frame of the group the annotations are drawn in', () => {
    // The picture's group sits at (112, 112) of a stage zoomed to 2 and panned by (−100, 40).
    const group = { getAbsoluteTransform: () => transform(2, -100 + 224, 40 + 224) };
    expect(stagePointerPosition(stage({ scale: 2 }), mouse, group)).toEqual({ x: -12, y: -112 });
  });

  it('gives nothing for a stage off the page or an event without any point', () => {
    expect(stagePointerPosition(stage({ attached: false }), mouse)).toBeNull();
    expect(stagePointerPosition(stage({}), { evt: {} })).toBeNull();
  });
});

describe('isAnnotationNode', () => {
  const node = (id: string, name: string, parent: SceneNodeLike | null = null): SceneNodeLike => ({ id: () => id, name: () => name, getParent: () => parent });
  const layer = node('', '');
  it.each<[string, SceneNodeLike | null, boolean]>([
    ['the picture', node('', 'capture-surface', layer), false],
    ['a node inside a group with the id "annotation"', node('', '', node('', '', node('annotation', '', layer))), true],
    ['a node named "annotation"', node('', 'annotation', layer), true],
    ['a node whose name only contains the word', node('', 'annotation-label', layer), false],
    ['no node', null, false],
  ])('%s: %s', (_name, target, expected) => {
    expect(isAnnotationNode(target)).toBe(expected);
  });
});
