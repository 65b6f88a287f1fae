import type Konva from 'konva';
import { useMemo, type Ref } from 'react';
import { Group, Image as KonvaImage, Rect } from 'react-konva';
import type { Box } from './annotationGeometry.ts';
import { annotationLook, BLUR_RADIUS, PIXEL_BLOCK } from './annotationLook.ts';
import { pictureSize, type SourceImage } from './redactionBitmap.ts';
import { redactionCopy } from './redactionCache.ts';
import { MAX_COPY_AREA, redactionSampling } from './redactionSampling.ts';
import type { Annotation } from '../shared/annotation/types.ts';

export interface BlurPixelateNodeProps {
  annotation: Annotation;
  mode: 'blur' | 'pixelate';
  sourceImage: SourceImage | null | undefined;
  /** Where the picture lies, in the units the annotation is drawn in. */
  sourceRect: Box | null | undefined;
  showOutline?: boolean;
  groupRef?: Ref<Konva.Group>;
  /** The owner's tags, drag state and handlers for the outer group. */
  groupAttrs?: Partial<Konva.GroupConfig>;
}

const PLACEHOLDER_FILL = { blur: 'rgba(110, 110, 110, 0.45)', pixelate: 'rgba(90, 90, 90, 0.55)' } as const;

// Pixel blocks keep sharp edges when zoomed in or exported large.
const drawUnsmoothed = (context: Konva.Context, shape: Konva.Shape) => {
  context.setAttr('imageSmoothingEnabled', false);
  (shape as Konva.Image)._sceneFunc(context);
};
const pressArea = (context: Konva.Context, shape: Konva.Shape) => {
  context.beginPath();
  context.rect(0, 0, shape.width(), shape.height());
  context.closePath();
  context.fillStrokeShape(shape);
};

/** A blurred or pixelated copy of the picture under a box, turned with the box. */
export function BlurPixelateNode({ annotation, mode, sourceImage, sourceRect, showOutline = false, groupRef, groupAttrs }: BlurPixelateNodeProps) {
  const look = annotationLook({ ...annotation, type: mode });
  const box = look?.kind === 'redaction' ? look.box : { x: 0, y: 0, width: 0, height: 0 };
  const rotation = look?.kind === 'redaction' ? look.rotation : 0;
  const rectX = sourceRect?.x;
  const rectY = sourceRect?.y;
  const rectWidth = sourceRect?.width;
  const rectHeight = sourceRect?.height;
  // A picture element handed over before it has loaded gets its copy once it has a size.
  const picture = pictureSize(sourceImage);
  const pictureWidth = picture?.width;
  const pictureHeight = picture?.height;

  // Filtering is costly: only a change of place, size, turn, mode or picture makes a new copy.
  const copy = useMemo(() => {
    if (!sourceImage || pictureWidth === undefined || pictureHeight === undefined || rectX === undefined || rectY === undefined || rectWidth === undefined || rectHeight === undefined) return null;
    const rect = { x: rectX, y: rectY, width: rectWidth, height: rectHeight };
    const target = { x: box.x, y: box.y, width: box.width, height: box.height };
    const margin = mode === 'blur' ? BLUR_RADIUS : 0;
    const sampling = redactionSampling(target, rotation, rect, { width: pictureWidth, height: pictureHeight }, margin, MAX_COPY_AREA[mode]);
    if (!sampling) return null;
    const canvas = redactionCopy(sourceImage, sampling, mode, mode === 'blur' ? BLUR_RADIUS : PIXEL_BLOCK);
    return canvas ? { canvas, crop: sampling.crop } : null;
  }, [sourceImage, pictureWidth, pictureHeight, rectX, rectY, rectWidth, rectHeight, box.x, box.y, box.width, box.height, rotation, mode]);

  if (box.width === 0 || box.height === 0) return null;
  return (
    <Group ref={groupRef} x={box.x} y={box.y} rotation={rotation} {...groupAttrs}>
      {copy ? (
        <KonvaImage
          id="annotation"
          image={copy.canvas}
          crop={copy.crop}
          width={box.width}
          height={box.height}
          {...(mode === 'pixelate' && { sceneFunc: drawUnsmoothed, hitFunc: pressArea })}
        />
      ) : (
        <Rect id="annotation" width={box.width} height={box.height} fill={PLACEHOLDER_FILL[mode]} />
      )}
      {showOutline && (
        <Rect
          id="annotation"
          name="selection-outline"
          width={box.width}
          height={box.height}
          fill="transparent"
          {...(look?.kind === 'redaction' && look.stroke !== undefined && { stroke: look.stroke })}
          {...(look?.kind === 'redaction' && look.strokeWidth !== undefined && { strokeWidth: look.strokeWidth })}
        />
      )}
    </Group>
  );
}
