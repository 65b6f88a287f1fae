// @vitest-environment node
import { describe, expect, it } from 'vitest';
import Konva from 'konva';
import { SUBPATH_SEGMENTS, traceSmoothStroke, type PathSink } from '../../src/editor/smoothStroke.ts';

type Call = [string, ...number[]];

/** Records the path calls, and how long each subpath grew. */
function recorder() {
  const calls: Call[] = [];
  const subpaths: number[] = [];
  const record = (name: string) => (...args: number[]) => {
    calls.push([name, ...args]);
    if (name === 'moveTo') subpaths.push(0);
    else if (name !== 'beginPath') subpaths[subpaths.length - 1] = (subpaths.at(-1) ?? 0) + 1;
  };
  const sink: PathSink = {
    beginPath: record('beginPath'),
    moveTo: record('moveTo'),
    lineTo: record('lineTo'),
    quadraticCurveTo: record('quadraticCurveTo'),
    bezierCurveTo: record('bezierCurveTo'),
  };
  return { sink, calls, subpaths };
}

/** The calls the canvas library's own line makes to draw the same curve. */
function libraryCalls(points: number[], tension: number): Call[] {
  const { sink, calls } = recorder();
  const line = new Konva.Line({ points, tension });
  const context = { ...sink, strokeShape: () => undefined, closePath: () => undefined, fillStrokeShape: () => undefined };
  (line as unknown as { _sceneFunc(c: unknown): void })._sceneFunc(context);
  return calls;
}

function ours(points: number[], tension: number) {
  const rec = recorder();
  traceSmoothStroke(rec.sink, points, new Konva.Line({ points, tension }).getTensionPoints());
  return rec;
}

const scribble = (count: number) => Array.from({ length: count * 2 }, (_, k) => (k % 2 === 0 ? 500 + 400 * Math.sin(k / 300) : 300 + 200 * Math.cos(k / 170)));
const withoutRestarts = (calls: Call[]) => calls.filter((call, i) => i < 2 || call[0] !== 'moveTo');

describe('a smoothed stroke', () => {
  it.each([
    ['two points', 2],
    ['three points', 3],
    ['a short stroke', 40],
    ['a stroke of many subpaths', SUBPATH_SEGMENTS * 3 + 7],
  ])('traces the curve the canvas library draws: %s', (_name, count) => {
    const points = scribble(count);
    expect(withoutRestarts(ours(points, 0.5).calls)).toEqual(libraryCalls(points, 0.5));
  });

  it('costs path calls in proportion to its points, in subpaths of bounded length that join up', () => {
    for (const count of [4_000, 40_000]) {
      const { calls, subpaths } = ours(scribble(count), 0.5);
      // One piece per point, plus a restart per SUBPATH_SEGMENTS pieces.
      expect(calls.length).toBeLessThanOrEqual(count + 2 + Math.ceil(count / SUBPATH_SEGMENTS));
      expect(Math.max(...subpaths)).toBeLessThanOrEqual(SUBPATH_SEGMENTS);
      // Each subpath starts where the one before ended.
      let end: number[] | undefined;
      for (const [name, ...args] of calls) {
        if (name === 'moveTo' && end) expect(args).toEqual(end);
        if (name !== 'beginPath') end = args.slice(-2);
      }
    }
  });
});
