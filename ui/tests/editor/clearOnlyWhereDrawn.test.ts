import { describe, expect, it } from 'vitest';
import { clearOnlyWhereDrawn, coveredBox, type DrawnBox } from '../../src/editor/clearOnlyWhereDrawn.ts';

describe('coveredBox', () => {
  it.each([
    ['a box, widened by 8 px and 5 % of its longer side, cut outward', { x: 10.5, y: 20, width: 100, height: 40 }, { x: -3, y: 7, width: 127, height: 66 }],
    ['the empty box of a layer that shows nothing', { x: 0, y: 0, width: 0, height: 0 }, null],
    ['a line, no height', { x: 0, y: 50, width: 20, height: 0 }, { x: -9, y: 41, width: 38, height: 18 }],
    ['a box with no place', { x: Number.NaN, y: 0, width: 10, height: 10 }, 'unknown'],
    ['a box turned inside out', { x: 0, y: 0, width: -4, height: 10 }, 'unknown'],
  ] as [string, DrawnBox, unknown][])('%s', (_, box, covered) => {
    expect(coveredBox(box)).toEqual(covered);
  });
});

/** A layer whose draws report the given boxes and whose canvas logs its clears. */
function fakeLayer(boxes: DrawnBox[]) {
  const clears: (DrawnBox | 'all')[] = [];
  const canvas = { getContext: () => context };
  const context = { clear: (bounds?: DrawnBox) => void clears.push(bounds ?? 'all') };
  let box: DrawnBox = { x: 0, y: 0, width: 0, height: 0 };
  const layer = {
    getCanvas: () => canvas,
    getClientRect: () => box,
    drawScene(target?: unknown) {
      (target === undefined || target === canvas ? context : { clear() {} }).clear();
      return this;
    },
    next() {
      box = boxes.shift() ?? box;
    },
  };
  return { layer, clears };
}

describe('clearOnlyWhereDrawn', () => {
  it('clears all at first, then only what the last draw of its own canvas covered, and all again after a draw it cannot tell', () => {
    const { layer, clears } = fakeLayer([
      { x: 100, y: 100, width: 20, height: 20 },
      { x: 0, y: 0, width: 0, height: 0 },
      { x: Number.POSITIVE_INFINITY, y: 0, width: 1, height: 1 },
    ]);
    const undo = clearOnlyWhereDrawn(layer);
    layer.next();
    layer.drawScene();
    // An export onto another canvas neither clears the layer's own nor changes what it holds.
    layer.drawScene({ export: true });
    layer.next();
    layer.drawScene();
    layer.next();
    layer.drawScene();
    layer.drawScene();
    undo();
    layer.drawScene();
    expect(clears).toEqual(['all', { x: 91, y: 91, width: 38, height: 38 }, 'all', 'all']);
  });
});
