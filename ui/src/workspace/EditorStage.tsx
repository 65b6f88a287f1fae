import { memo, useMemo, type RefObject } from 'react';
import type Konva from 'konva';
import { Group, Layer, Stage } from 'react-konva';
import type { CapturePage } from '../shared/screenshot.ts';
import { AnnotationNode, type AnnotationNodeProps } from '../editor/AnnotationNode.tsx';
import { AnnotationPreview } from '../editor/AnnotationPreview.tsx';
import type { Annotation, Size } from '../shared/annotation/types.ts';
import type { Rect, Scroll } from '../editor/viewMath.ts';
import type { Picture } from '../shared/pictureDecode.ts';
import { PictureSurface } from './PictureSurface.tsx';

export interface EditorStageProps {
  stageRef: RefObject<Konva.Stage | null>;
  /** The canvas area's size: the stage and each of its layers are this large, whatever the zoom. */
  viewport: Size;
  zoom: number;
  scroll: Scroll;
  picture: Picture | null;
  /** The picture's rectangle on the stage; the annotations are drawn relative to its corner. */
  area: Rect;
  pages: readonly CapturePage[] | null;
  unselectedAnnotations: readonly Annotation[];
  selectedAnnotation: Annotation | null;
  nodeProps(annotation: Annotation, isSelected: boolean): AnnotationNodeProps;
  /** The shape being drawn, or null. */
  inProgress: Annotation | null;
  onMouseDown(event: Konva.KonvaEventObject<MouseEvent>): void;
  onMouseMove(event: Konva.KonvaEventObject<MouseEvent>): void;
  onMouseUp(): void;
}

/**
 * The editor's stage: the viewport's size, scaled by the zoom and moved by the view's offset, with
 * four layers: the picture on its cards, the unselected annotations, the selected one with its
 * handles, and the shape being drawn.
 */
export const EditorStage = memo(function EditorStage(props: EditorStageProps) {
  const { stageRef, viewport, zoom, scroll, picture, area, pages, unselectedAnnotations, selectedAnnotation, nodeProps, inProgress } = props;
  const unselectedNodes = useMemo(
    () => unselectedAnnotations.map((annotation) => <AnnotationNode key={annotation.id} {...nodeProps(annotation, false)} />),
    [unselectedAnnotations, nodeProps],
  );
  const selectedNode = useMemo(
    () => selectedAnnotation && <AnnotationNode key={selectedAnnotation.id} {...nodeProps(selectedAnnotation, true)} />,
    [selectedAnnotation, nodeProps],
  );
  const sourceRect = { x: 0, y: 0, width: area.width, height: area.height };
  return (
    <Stage
      ref={stageRef}
      width={viewport.width}
      height={viewport.height}
      scaleX={zoom}
      scaleY={zoom}
      x={-scroll.left}
      y={-scroll.top}
      onMouseDown={props.onMouseDown}
      onMouseMove={props.onMouseMove}
      onMouseUp={props.onMouseUp}
    >
      <Layer>{picture && <PictureSurface picture={picture} area={area} pages={pages} />}</Layer>
      <Layer>
        <Group x={area.x} y={area.y}>
          {unselectedNodes}
        </Group>
      </Layer>
      <Layer>
        <Group x={area.x} y={area.y}>
          {selectedNode}
        </Group>
      </Layer>
      <Layer listening={false}>
        <Group x={area.x} y={area.y}>
          {inProgress && <AnnotationPreview annotations={[inProgress]} sourceImage={picture} sourceRect={sourceRect} />}
        </Group>
      </Layer>
    </Stage>
  );
});
