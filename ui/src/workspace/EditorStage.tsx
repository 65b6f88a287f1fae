import { memo, useCallback, useMemo, type RefObject } from 'react';
import type Konva from 'konva';
import { Group, Layer, Stage } from 'react-konva';
import type { CapturePage } from '../shared/screenshot.ts';
import { AnnotationNode, type AnnotationNodeProps } from '../editor/AnnotationNode.tsx';
import { AnnotationPreview } from '../editor/AnnotationPreview.tsx';
import { useShapeInProgress, type ShapeInProgress } from '../editor/shapeInProgress.ts';
import type { Annotation, Size } from '../shared/annotation/types.ts';
import type { Rect, Scroll } from '../editor/viewMath.ts';
import type { Picture } from '../shared/pictureDecode.ts';
import { useClearOnlyWhereDrawn } from '../editor/clearOnlyWhereDrawn.ts';
import { exportOnOneCanvas } from '../editor/exportOnOneCanvas.ts';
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
  /** The shape being drawn, shown while `showsDrawing`. */
  shapeInProgress: ShapeInProgress;
  showsDrawing: boolean;
  onMouseDown(event: Konva.KonvaEventObject<MouseEvent>): void;
  onMouseMove(event: Konva.KonvaEventObject<MouseEvent>): void;
  onMouseUp(): void;
}

/** The shape being drawn: the only part of the stage that follows each move of a drag. */
function ShapeBeingDrawn({ store, picture, area }: { store: ShapeInProgress; picture: Picture | null; area: Rect }) {
  const shape = useShapeInProgress(store);
  const { width, height } = area;
  const annotations = useMemo(() => (shape ? [shape] : null), [shape]);
  const sourceRect = useMemo(() => ({ x: 0, y: 0, width, height }), [width, height]);
  return <AnnotationPreview annotations={annotations} sourceImage={picture} sourceRect={sourceRect} />;
}

/**
 * The editor's stage: the viewport's size, scaled by the zoom and moved by the view's offset, with
 * four layers: the picture on its cards, the unselected annotations, the selected one with its
 * handles, and the shape being drawn.
 */
export const EditorStage = memo(function EditorStage(props: EditorStageProps) {
  const { stageRef, viewport, zoom, scroll, picture, area, pages, unselectedAnnotations, selectedAnnotation, nodeProps, shapeInProgress, showsDrawing } = props;
  const unselectedNodes = useMemo(
    () => unselectedAnnotations.map((annotation) => <AnnotationNode key={annotation.id} {...nodeProps(annotation, false)} />),
    [unselectedAnnotations, nodeProps],
  );
  const selectedNode = useMemo(
    () => selectedAnnotation && <AnnotationNode key={selectedAnnotation.id} {...nodeProps(selectedAnnotation, true)} />,
    [selectedAnnotation, nodeProps],
  );
  // The annotations' layers are redrawn at every move of a drag and every edit: each clears
  // only what it drew, so the page repaints the shapes' boxes rather than the whole viewport.
  const unselectedLayerRef = useClearOnlyWhereDrawn();
  const selectedLayerRef = useClearOnlyWhereDrawn();
  const drawingLayerRef = useClearOnlyWhereDrawn();
  // Copies, thumbnails and saves render the stage: each onto one canvas, not one per layer.
  const ownStageRef = useCallback(
    (stage: Konva.Stage | null) => {
      stageRef.current = stage;
      if (!stage) return;
      const undo = exportOnOneCanvas(stage);
      return () => {
        undo();
        stageRef.current = null;
      };
    },
    [stageRef],
  );
  return (
    <Stage
      ref={ownStageRef}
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
      <Layer ref={unselectedLayerRef}>
        <Group x={area.x} y={area.y}>
          {unselectedNodes}
        </Group>
      </Layer>
      <Layer ref={selectedLayerRef}>
        <Group x={area.x} y={area.y}>
          {selectedNode}
        </Group>
      </Layer>
      <Layer ref={drawingLayerRef} listening={false}>
        <Group x={area.x} y={area.y}>
          {showsDrawing && <ShapeBeingDrawn store={shapeInProgress} picture={picture} area={area} />}
        </Group>
      </Layer>
    </Stage>
  );
});
