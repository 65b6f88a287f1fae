import type Konva from 'konva';
import type { RefObject } from 'react';
import { Image as KonvaImage, Layer, Stage } from 'react-konva';
import type { Box } from '../editor/annotationGeometry.ts';
import { AnnotationNode } from '../editor/AnnotationNode.tsx';
import { AnnotationPreview } from '../editor/AnnotationPreview.tsx';
import type { SourceImage } from '../editor/redactionBitmap.ts';
import type { Annotation, AnnotationPatch } from '../shared/annotation/types.ts';
import { cssUrl } from '../overlay/overlayBackground.ts';
import type { Rect } from '../overlay/overlayGeometry.ts';

export interface QuickEditorStageProps {
  stageRef: RefObject<Konva.Stage | null>;
  region: Rect;
  background: SourceImage | null;
  /** Where the background lies in the viewport; null when it covers the whole viewport. */
  backgroundArea: Rect | null;
  /** A URL of the whole frozen picture, shown beneath the canvas until `background` comes. */
  placeholder?: string | null;
  /** The viewport: the frozen screenshot covers it whole. */
  view: { width: number; height: number };
  annotations: readonly Annotation[];
  selectedId: string | null;
  /** The shape being drawn, shown while a drawing tool is on. */
  pending: Annotation | null;
  onStagePress(event: Konva.KonvaEventObject<MouseEvent>): void;
  onSelect(id: string): void;
  onChange(id: string, patch: AnnotationPatch): void;
  onDoubleClick(annotation: Annotation): void;
}

/**
 * The region's canvas: the frozen screen beneath it, then the annotations, then the selected one
 * with its handles. Stage coordinates are region-local.
 */
export function QuickEditorStage(props: QuickEditorStageProps) {
  const { region, background, view, annotations, selectedId } = props;
  const area = props.backgroundArea ?? { x: 0, y: 0, width: view.width, height: view.height };
  // Where the frozen screen lies in stage coordinates; blur and pixelate read their pixels from it.
  const sourceRect: Box = { x: area.x - region.x, y: area.y - region.y, width: area.width, height: area.height };
  const selected = annotations.find((a) => a.id === selectedId) ?? null;
  const node = (annotation: Annotation, isSelected: boolean) => (
    <AnnotationNode
      key={annotation.id}
      annotation={annotation}
      isSelected={isSelected}
      onSelect={() => props.onSelect(annotation.id)}
      onChange={(patch) => props.onChange(annotation.id, patch)}
      onDoubleClick={() => props.onDoubleClick(annotation)}
      sourceImage={background}
      sourceRect={sourceRect}
    />
  );

  return (
    <div
      data-testid="quick-editor-stage"
      onMouseDown={(event) => event.stopPropagation()}
      style={{
        position: 'fixed',
        left: region.x,
        top: region.y,
        width: region.width,
        height: region.height,
        zIndex: 50,
        // The picture the selection showed, each pixel over its own place.
        ...(props.placeholder && !background
          ? { backgroundImage: cssUrl(props.placeholder), backgroundRepeat: 'no-repeat', backgroundPosition: `${-region.x}px ${-region.y}px`, backgroundSize: '100vw 100vh' }
          : {}),
      }}
    >
      <Stage ref={props.stageRef} width={region.width} height={region.height} onMouseDown={props.onStagePress}>
        <Layer listening={false}>
          {background && <KonvaImage image={background} x={sourceRect.x} y={sourceRect.y} width={sourceRect.width} height={sourceRect.height} />}
        </Layer>
        <Layer>
          {annotations.filter((a) => a.id !== selectedId).map((a) => node(a, false))}
          {props.pending && <AnnotationPreview annotations={[props.pending]} sourceImage={background} sourceRect={sourceRect} />}
        </Layer>
        <Layer>{selected && node(selected, true)}</Layer>
      </Stage>
    </div>
  );
}
