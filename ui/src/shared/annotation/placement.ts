import { cloneAnnotations, translateAnnotation } from './annotations.ts';
import type { Annotation, Point, Size } from './types.ts';

/** Room kept around the picture on every side of the stage. */
const STAGE_PADDING = 112;
/** A picture this many times taller than wide is placed near the top, fitted to the width. */
const TALL_RATIO = 3;
const TALL_TOP = 72;

/** The canvas area's size before it has been measured. */
export const defaultCanvasSize: Readonly<Size> = { width: 800, height: 600 };

export interface ImagePlacement {
  /** The picture's rectangle on the stage, in stage units (one unit per picture pixel). */
  x: number;
  y: number;
  width: number;
  height: number;
  stageWidth: number;
  stageHeight: number;
  /** The zoom at which the picture fits the viewport, never above 1. */
  fit: number;
}

/** Where the canvas places a picture of width × height in a viewport of the given size. */
export function getImageDimensions(width: number, height: number, viewport: Size): ImagePlacement {
  const room = 2 * STAGE_PADDING;
  const tall = height / width > TALL_RATIO;
  let fit = tall
    ? Math.min((viewport.width - room) / width, 1)
    : Math.min((viewport.width - room) / width, (viewport.height - room) / height, 1);
  if (!Number.isFinite(fit) || fit <= 0) fit = 1;
  const stageWidth = Math.max(width + room, Math.ceil(viewport.width / fit));
  const stageHeight = Math.max(height + room, Math.ceil(viewport.height / fit));
  return {
    x: (stageWidth - width) / 2,
    y: tall ? TALL_TOP : (stageHeight - height) / 2,
    width,
    height,
    stageWidth,
    stageHeight,
    fit,
  };
}

/**
 * The picture's top-left corner on the stage. Annotations are drawn in a group placed here, and
 * pointer positions on the stage are turned into record coordinates against it.
 */
export function imageOriginOnStage(width: number, height: number, viewport: Size): Point {
  const { x, y } = getImageDimensions(width, height, viewport);
  return { x, y };
}

/** (origin x + point x, origin y + point y): a picture point on the stage. */
export function offsetPoint(point: Point, origin: Point): Point {
  return { x: origin.x + point.x, y: origin.y + point.y };
}

/** The inverse of `offsetPoint`: a stage point relative to the picture's corner. */
export function imagePointFromStage(point: Point, origin: Point): Point {
  return { x: point.x - origin.x, y: point.y - origin.y };
}

/** x limited to 0 … box width, y to 0 … box height. */
export function clampPointToBox(point: Point, box: Size): Point {
  return {
    x: Math.min(Math.max(point.x, 0), box.width),
    y: Math.min(Math.max(point.y, 0), box.height),
  };
}

/**
 * The annotations of an arriving capture, as copies in image-local coordinates. The quick editor
 * sends them image-local already; a list in no named space counts as stage coordinates of a
 * canvas of the given viewport and is moved back by the picture's origin there.
 */
export function annotationsFromCapture(
  annotations: readonly Annotation[] | null | undefined,
  coordinateSpace: unknown,
  width: number,
  height: number,
  viewport: Size,
): Annotation[] {
  const list = cloneAnnotations(annotations) ?? [];
  if (list.length === 0 || coordinateSpace === 'image-local') return list;
  const origin = imageOriginOnStage(width, height, viewport);
  return list.map((annotation) => translateAnnotation(annotation, -origin.x, -origin.y));
}
