// Throwaway stand-in until the scene components land.
import { Arrow, Circle, Ellipse, Line, Rect, Text } from 'react-konva';
import type { Annotation } from './types.ts';

export interface AnnotationPreviewProps {
  annotations?: readonly Annotation[] | undefined;
  sourceImage?: unknown;
  sourceRect?: unknown;
}

export function StubShape({ a, extra }: { a: Annotation; extra?: Record<string, unknown> }) {
  const common = { stroke: a.strokeColor, strokeWidth: a.strokeWidth, dash: a.dash, ...extra } as object;
  switch (a.type) {
    case 'rectangle':
    case 'blur':
    case 'pixelate':
    case 'highlight':
    case 'textbox':
    case 'speech':
      return <Rect x={a.x} y={a.y} width={a.width ?? 0} height={a.height ?? 0} rotation={a.rotation ?? 0} fill={a.fillColor ?? ''} {...common} />;
    case 'ellipse':
      return <Ellipse x={a.x} y={a.y} radiusX={a.radiusX ?? 0} radiusY={a.radiusY ?? 0} {...common} />;
    case 'arrow':
      return <Arrow points={a.points ?? []} fill={a.strokeColor ?? ''} {...common} />;
    case 'line':
    case 'freehand':
      return <Line points={a.points ?? []} {...common} />;
    case 'step':
      return <Circle x={a.x} y={a.y} radius={a.radius ?? 20} fill={a.strokeColor ?? ''} {...common} />;
    case 'text':
      return <Text x={a.x} y={a.y} text={a.text ?? ''} fontSize={a.fontSize ?? 20} fill={a.strokeColor ?? ''} {...(extra as object)} />;
    default:
      return null;
  }
}

export function AnnotationPreview({ annotations }: AnnotationPreviewProps) {
  return <>{annotations?.map((a) => <StubShape key={a.id} a={a} />)}</>;
}
