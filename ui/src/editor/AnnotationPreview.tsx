import type { Box } from './annotationGeometry.ts';
import { annotationLook } from './annotationLook.ts';
import { AnnotationShape } from './AnnotationShape.tsx';
import type { SourceImage } from './redactionBitmap.ts';
import type { Annotation } from '../shared/annotation/types.ts';

export interface AnnotationPreviewProps {
  annotations?: readonly Annotation[] | null | undefined;
  sourceImage: SourceImage | null | undefined;
  sourceRect: Box | null | undefined;
}

/** Annotations drawn as they look, without any editing: the shape being drawn. */
export function AnnotationPreview({ annotations, sourceImage, sourceRect }: AnnotationPreviewProps) {
  if (!annotations || annotations.length === 0) return null;
  return (
    <>
      {annotations.map((annotation) => {
        const look = annotationLook(annotation);
        return look ? <AnnotationShape key={annotation.id} annotation={annotation} look={look} sourceImage={sourceImage} sourceRect={sourceRect} /> : null;
      })}
    </>
  );
}
