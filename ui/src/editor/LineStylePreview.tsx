import { dashForLineStyle } from './lineStyle.ts';
import type { LineStyle } from '../shared/annotation/types.ts';

export interface LineStylePreviewProps {
  color: string;
  width: number;
  lineStyle: LineStyle;
}

/** One stroke in the colour, width and line style that new annotations get. */
export function LineStylePreview({ color, width, lineStyle }: LineStylePreviewProps) {
  const dash = dashForLineStyle(lineStyle);
  return (
    <svg width={40} height={12} viewBox="0 0 40 12" aria-hidden="true">
      <line x1={4} y1={6} x2={36} y2={6} stroke={color} strokeWidth={Math.max(2, width)} strokeLinecap="round" {...(dash && { strokeDasharray: dash.join(' ') })} />
    </svg>
  );
}
