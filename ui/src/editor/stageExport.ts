// Renders what the workspace stage shows into a picture. The stage is typed structurally so this
// module does not depend on the canvas library; the canvas's stage satisfies it as it is.

import { releaseCanvas } from '../shared/releaseCanvas.ts';

export interface ExportArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface ExportEncoding {
  mimeType?: string;
  /** 0.01 … 1; the encoder's default when left out. */
  quality?: number;
}

export interface ExportStageNode {
  getClientRect(config?: { skipShadow?: boolean; skipStroke?: boolean }): ExportArea;
  visible(): boolean;
  visible(value: boolean): unknown;
}

export interface StageRenderOptions extends ExportEncoding, Partial<ExportArea> {
  pixelRatio: number;
}

/** What the stage renders an export on: a canvas of its own. */
export interface RenderedCanvas {
  width: number;
  height: number;
  toDataURL(type?: string, quality?: number): string;
}

export interface ExportStage {
  find(selector: string): ExportStageNode[];
  toCanvas(options: StageRenderOptions): RenderedCanvas;
}

/** Every node that shows screenshot pixels carries this name. */
export const CAPTURE_SURFACE_SELECTOR = '.capture-surface';

/** Nodes that only show the selection: transform handles, a blur or pixelate outline, a speech bubble's tip handle. */
export const SELECTION_AID_SELECTORS: readonly string[] = ['Transformer', '.selection-outline', '.speech-tip-handle'];

const THUMBNAIL_RATIO_MAX = 2;
const WHOLE_STAGE_THUMBNAIL_RATIO = 0.5;

/** The stage behind a published reference, when it is one. */
export function asExportStage(value: unknown): ExportStage | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const candidate = value as Partial<Record<keyof ExportStage, unknown>>;
  const ok = [candidate.find, candidate.toCanvas].every((member) => typeof member === 'function');
  return ok ? (value as ExportStage) : undefined;
}

/** The box around every screenshot node in the view's pixels, or nothing while no picture is shown. */
export function captureSurfaceBounds(stage: ExportStage): ExportArea | undefined {
  const nodes = stage.find(CAPTURE_SURFACE_SELECTOR);
  if (nodes.length === 0) return undefined;
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const node of nodes) {
    const rect = node.getClientRect({ skipShadow: true, skipStroke: true });
    left = Math.min(left, rect.x);
    top = Math.min(top, rect.y);
    right = Math.max(right, rect.x + rect.width);
    bottom = Math.max(bottom, rect.y + rect.height);
  }
  if (![left, top, right, bottom].every(Number.isFinite)) return undefined;
  return { x: left, y: top, width: Math.max(1, right - left), height: Math.max(1, bottom - top) };
}

/** Runs synchronous work with the selection aids hidden, and gives them back their visibility afterwards. */
export function withSelectionAidsHidden<T>(stage: ExportStage, work: () => T): T {
  const aids = SELECTION_AID_SELECTORS.flatMap((selector) => stage.find(selector));
  if (aids.length === 0) return work();
  const visibility = aids.map((node) => node.visible());
  for (const node of aids) node.visible(false);
  try {
    return work();
  } finally {
    aids.forEach((node, i) => node.visible(visibility[i] ?? true));
  }
}

/** A data URL of the stage, or of one area of it; empty when the picture cannot be read back. */
export function exportStage(stage: ExportStage, pixelRatio = 2, area?: ExportArea, encoding?: ExportEncoding): string {
  const options: StageRenderOptions = { pixelRatio, ...area };
  if (encoding?.mimeType !== undefined) options.mimeType = encoding.mimeType;
  if (encoding?.quality !== undefined) options.quality = encoding.quality;
  const url = withSelectionAidsHidden(stage, () => {
    const canvas = stage.toCanvas(options);
    try {
      return canvas.toDataURL(options.mimeType, options.quality);
    } finally {
      // A whole picture's pixels for a copy; the page may not collect the canvas for a long while.
      releaseCanvas(canvas);
    }
  });
  return typeof url === 'string' ? url : '';
}

/**
 * Data URL of the screenshot area, about `targetWidth` pixels wide (no more than twice the
 * picture's own width) and at most as tall, whatever the view's zoom, in the given encoding.
 */
export function exportThumbnail(stage: ExportStage, picture: { width: number }, targetWidth = 360, encoding?: ExportEncoding): string {
  const area = captureSurfaceBounds(stage);
  if (!area) return exportStage(stage, WHOLE_STAGE_THUMBNAIL_RATIO, undefined, encoding);
  // The scale is taken against the picture's own pixels, not the zoomed area on screen, so the
  // thumbnail has one size at every zoom: at 1600 % a 4K capture would otherwise render a
  // thumbnail of over 12,000 pixels across.
  const ownWidth = picture.width > 0 ? picture.width : area.width;
  // No floor: every thumbnail lives in the manifest, so a 4K or larger capture's is no wider than
  // anyone else's.
  const scale = Math.min(THUMBNAIL_RATIO_MAX, targetWidth / ownWidth);
  const ratio = (scale * ownWidth) / area.width;
  // Square at most: of a picture taller than that (a scrolling capture) only the top is kept.
  return exportStage(stage, ratio, { ...area, height: Math.min(area.height, targetWidth / ratio) }, encoding);
}

/** The text a failed export reports while the stage shows no screenshot (its picture still loading). */
export const PICTURE_NOT_READY_TEXT = 'Screenshot image is not ready yet.';

/**
 * A data URL of the screenshot area at the picture's own pixel size, its annotations drawn at
 * that size, whatever the view's zoom. Fails while the stage shows no screenshot, rather than
 * handing out the annotations on an empty picture, and when the picture cannot be read back.
 */
export function exportCaptureImage(stage: ExportStage, picture: { width: number }, encoding?: ExportEncoding): string {
  const area = captureSurfaceBounds(stage);
  if (!area || !(picture.width > 0)) throw new Error(PICTURE_NOT_READY_TEXT);
  // The bitmap is the area times the ratio cut to whole pixels; a hair more keeps a product
  // such as 1919.9999999 from losing the last column.
  const pixelRatio = (picture.width + 1e-6) / area.width;
  const url = exportStage(stage, pixelRatio, area, encoding);
  if (!url.startsWith('data:') || url.indexOf(',') < 0 || url.length <= url.indexOf(',') + 1) {
    throw new Error('The screenshot could not be rendered.');
  }
  return url;
}
