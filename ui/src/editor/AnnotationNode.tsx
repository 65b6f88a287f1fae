// Throwaway stand-in until the scene components land.
import { memo } from 'react';
import type Konva from 'konva';
import { StubShape } from './AnnotationPreview.tsx';
import type { Annotation, AnnotationPatch } from './types.ts';

export interface AnnotationNodeProps {
  annotation: Annotation;
  isSelected: boolean;
  onSelect(): void;
  onChange?(patch: AnnotationPatch): void;
  onInteractionStart?(): void;
  onInteractionEnd?(): void;
  onInteraction?(): void;
  onDoubleClick?(): void;
  sourceImage?: unknown;
  sourceRect?: unknown;
}

export const AnnotationNode = memo(function AnnotationNode(props: AnnotationNodeProps) {
  const { annotation, isSelected, onSelect, onChange, onInteractionStart, onInteractionEnd, onInteraction, onDoubleClick } = props;
  return (
    <StubShape
      a={annotation}
      extra={{
        id: 'annotation',
        name: 'annotation',
        draggable: isSelected,
        onMouseDown: (e: Konva.KonvaEventObject<MouseEvent>) => {
          e.cancelBubble = true;
          if (!isSelected) onSelect();
        },
        onDblClick: () => onDoubleClick?.(),
        onDragStart: () => onInteractionStart?.(),
        onDragEnd: (e: Konva.KonvaEventObject<DragEvent>) => {
          onChange?.({ x: e.target.x(), y: e.target.y() });
          onInteractionEnd?.();
          onInteraction?.();
        },
      }}
    />
  );
});
