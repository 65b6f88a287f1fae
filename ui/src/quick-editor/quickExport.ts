import { releaseCanvas } from '../shared/releaseCanvas.ts';
import { exportStage, type ExportStage, type ExportStageNode } from '../editor/stageExport.ts';

/** The parts of the editor's stage that the exports use; the canvas library's stage has them all. */
export interface QuickExportStage extends ExportStage {
  width(): number;
  height(): number;
  getLayers(): ExportStageNode[];
  draw(): unknown;
}

/** Image pixels per CSS pixel of the pictures: the screen's own density, or 2 when it is unknown. */
export const exportRatio = (): number => window.devicePixelRatio || 2;

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

function withHidden<T>(stage: QuickExportStage, nodes: readonly ExportStageNode[], work: () => T): T {
  const visibility = nodes.map((node) => node.visible());
  for (const node of nodes) node.visible(false);
  stage.draw();
  try {
    return work();
  } finally {
    nodes.forEach((node, i) => node.visible(visibility[i] ?? true));
    stage.draw();
  }
}

function decodeImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('Failed to decode exported image'));
    image.src = url;
  });
}

/** Two snapshots of one size laid over each other, at `ratio` image pixels per stage unit. */
export async function compositeSnapshots(backgroundUrl: string, overlayUrl: string, width: number, height: number, ratio: number): Promise<string> {
  const [background, overlay] = await Promise.all([decodeImage(backgroundUrl), decodeImage(overlayUrl)]);
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * ratio));
  canvas.height = Math.max(1, Math.round(height * ratio));
  try {
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Failed to create export canvas');
    context.drawImage(background, 0, 0, canvas.width, canvas.height);
    context.drawImage(overlay, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL('image/png');
  } finally {
    releaseCanvas(canvas);
  }
}

/**
 * The region with every annotation drawn once over the frozen screen, without selection aids.
 * The picture and the annotations are taken apart and laid together, so translucent annotations
 * keep the strength they have on the stage.
 */
export async function exportQuickAnnotateImage(stage: QuickExportStage, ratio: number, hasAnnotations: boolean): Promise<string> {
  // The latest state must have been drawn before the snapshots.
  await nextFrame();
  await nextFrame();
  const area = { x: 0, y: 0, width: stage.width(), height: stage.height() };
  const layers = stage.getLayers();
  if (!hasAnnotations || layers.length < 2) return exportStage(stage, ratio, area);
  const [background, ...others] = layers;
  if (!background) return exportStage(stage, ratio, area);
  const screen = withHidden(stage, others, () => exportStage(stage, ratio, area));
  const drawings = withHidden(stage, [background], () => exportStage(stage, ratio, area));
  return compositeSnapshots(screen, drawings, area.width, area.height, ratio);
}

/** The region's frozen pixels alone: every annotation node hidden for the snapshot. */
export function exportWithoutAnnotations(stage: QuickExportStage, ratio: number): string {
  const nodes = [...new Set([...stage.find('#annotation'), ...stage.find('.annotation')])];
  if (nodes.length === 0) return exportStage(stage, ratio);
  return withHidden(stage, nodes, () => exportStage(stage, ratio));
}
