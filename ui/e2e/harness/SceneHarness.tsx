import type Konva from 'konva';
import { useEffect, useMemo, useRef, useState } from 'react';
import { Group, Image as KonvaImage, Layer, Stage } from 'react-konva';
import { AnnotationNode } from '../../src/editor/AnnotationNode.tsx';
import { AnnotationPreview } from '../../src/editor/AnnotationPreview.tsx';
import { patchAnnotation } from '../../src/shared/annotation/annotations.ts';
import type { Annotation } from '../../src/shared/annotation/types.ts';
import { pictureCanvas, type PictureKind } from './scenePicture.ts';

export interface SceneSetup {
  picture: { kind: PictureKind; width: number; height: number };
  /** The picture's corner on the stage; the annotations are drawn in a group placed there. */
  origin: { x: number; y: number };
  view: { scale: number; x: number; y: number };
  annotations: Annotation[];
  preview?: Annotation[];
  selectedId?: string | null;
}

export interface SceneControls {
  stage: Konva.Stage;
  setAnnotations(update: (list: Annotation[]) => Annotation[]): void;
}

/** A stage with the picture, the annotations, the selected one and the shape in progress, as the editor layers them. */
export function SceneHarness({ setup, onReady, log }: { setup: SceneSetup; onReady(controls: SceneControls): void; log(entry: string): void }) {
  const stage = useRef<Konva.Stage | null>(null);
  const { kind, width, height } = setup.picture;
  const picture = useMemo(() => pictureCanvas(kind, width, height), [kind, width, height]);
  // Each new setup starts its scene afresh on the same stage.
  const [shown, setShown] = useState(setup);
  const [annotations, setAnnotations] = useState(setup.annotations);
  const [selectedId, setSelectedId] = useState(setup.selectedId ?? null);
  if (shown !== setup) {
    setShown(setup);
    setAnnotations(setup.annotations);
    setSelectedId(setup.selectedId ?? null);
  }
  const rect = { x: 0, y: 0, width: setup.picture.width, height: setup.picture.height };

  useEffect(() => {
    if (!stage.current) return;
    stage.current.draw();
    onReady({ stage: stage.current, setAnnotations });
  });

  const node = (annotation: Annotation, isSelected: boolean) => (
    <AnnotationNode
      key={annotation.id}
      annotation={annotation}
      isSelected={isSelected}
      onSelect={() => {
        log(`select ${annotation.id}`);
        setSelectedId(annotation.id);
      }}
      onChange={(patch) => {
        log(`change ${JSON.stringify(patch)}`);
        setAnnotations((list) => list.map((a) => (a.id === annotation.id ? patchAnnotation(a, patch) : a)));
      }}
      onInteractionStart={() => log('start')}
      onInteractionEnd={() => log('end')}
      onInteraction={() => log('interaction')}
      sourceImage={picture}
      sourceRect={rect}
    />
  );
  const selected = annotations.find((a) => a.id === selectedId);
  const space = { x: setup.origin.x, y: setup.origin.y };
  return (
    <Stage ref={stage} width={800} height={500} scaleX={setup.view.scale} scaleY={setup.view.scale} x={setup.view.x} y={setup.view.y}>
      <Layer>
        <KonvaImage name="capture-surface" image={picture} {...space} />
      </Layer>
      <Layer>
        <Group {...space}>{annotations.filter((a) => a !== selected).map((a) => node(a, false))}</Group>
      </Layer>
      <Layer>
        <Group {...space}>{selected && node(selected, true)}</Group>
      </Layer>
      <Layer>
        <Group {...space}>
          <AnnotationPreview annotations={setup.preview} sourceImage={picture} sourceRect={rect} />
        </Group>
      </Layer>
    </Stage>
  );
}
