// Draws a smoothed stroke (a freehand line) as the canvas library's own tension curve, in pieces.
// The web view's canvas path pays, for every segment added, time in proportion to the segments
// already in its subpath, so one stroke of 40,000 points as one subpath costs the square of its
// points: minutes. Cut into subpaths of a bounded length, each starting where the one before
// ended, it costs time in proportion to its points; with round caps and joins the pieces stroke
// as one line, and one stroke of them all paints each pixel once.

/** The most curve segments one subpath holds. */
export const SUBPATH_SEGMENTS = 256;

/** The path calls of a 2D canvas context that a stroke is traced with. */
export interface PathSink {
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  quadraticCurveTo(cpx: number, cpy: number, x: number, y: number): void;
  bezierCurveTo(cp1x: number, cp1y: number, cp2x: number, cp2y: number, x: number, y: number): void;
}

const at = (values: readonly number[], index: number) => values[index] ?? 0;

/**
 * Traces the open curve through `points` whose control points are `tensionPoints` (three pairs
 * per inner point, as the canvas library computes them): a quadratic piece, cubic ones, a
 * quadratic piece, as the library draws it, with a new subpath every SUBPATH_SEGMENTS pieces.
 * Fewer than three points, or no control points, trace straight lines.
 */
export function traceSmoothStroke(sink: PathSink, points: readonly number[], tensionPoints: readonly number[]): void {
  const length = points.length;
  if (length < 2) return;
  sink.beginPath();
  let x0 = at(points, 0);
  let y0 = at(points, 1);
  sink.moveTo(x0, y0);
  let segments = 0;
  // A new subpath from where the last piece ended, once this one holds its most.
  const piece = () => {
    if (segments > 0 && segments % SUBPATH_SEGMENTS === 0) sink.moveTo(x0, y0);
    segments += 1;
  };
  const tp = tensionPoints;
  const len = tp.length;
  if (length <= 4 || len < 4) {
    for (let n = 2; n + 1 < length; n += 2) {
      piece();
      x0 = at(points, n);
      y0 = at(points, n + 1);
      sink.lineTo(x0, y0);
    }
    return;
  }
  piece();
  sink.quadraticCurveTo(at(tp, 0), at(tp, 1), at(tp, 2), at(tp, 3));
  x0 = at(tp, 2);
  y0 = at(tp, 3);
  let n = 4;
  while (n < len - 2) {
    piece();
    const cp1x = at(tp, n++);
    const cp1y = at(tp, n++);
    const cp2x = at(tp, n++);
    const cp2y = at(tp, n++);
    x0 = at(tp, n++);
    y0 = at(tp, n++);
    sink.bezierCurveTo(cp1x, cp1y, cp2x, cp2y, x0, y0);
  }
  piece();
  sink.quadraticCurveTo(at(tp, len - 2), at(tp, len - 1), at(points, length - 2), at(points, length - 1));
}
