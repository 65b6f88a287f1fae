import type { LineStyle } from './types.ts';

const dashes: Readonly<Record<string, readonly [number, number]>> = {
  dashed: [10, 5],
  dotted: [2, 6],
};

/** The dash pattern of a line style; none for "solid" and anything unknown. */
export function dashForLineStyle(lineStyle: LineStyle | (string & {})): number[] | undefined {
  const dash = dashes[lineStyle];
  return dash ? [...dash] : undefined;
}
