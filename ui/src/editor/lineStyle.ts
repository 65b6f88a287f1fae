import type { LineStyle } from '../shared/annotation/types.ts';

/** The dash pattern a new annotation gets for a line style; none for a solid line. */
export function dashForLineStyle(style: LineStyle): number[] | undefined {
  if (style === 'dashed') return [10, 5];
  if (style === 'dotted') return [2, 6];
  return undefined;
}
