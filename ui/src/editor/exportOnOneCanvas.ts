// The stage's exports drawn onto one canvas. The canvas library renders each layer of an export
// onto a canvas of its own, the export's size, and then lays them together: for a 4K copy that
// is four more 33 MB canvases to fill, clear and blend, about 60 ms each even for an empty layer.
// Ours draw nothing that blends with what lies beneath in another way than painting over it, so
// each layer is drawn straight onto the export; a layer that does blend otherwise keeps a canvas
// of its own.

import Konva from 'konva';
import { SceneCanvas } from 'konva/lib/Canvas';

/** The page's cards under the picture carry this name: their shadow lies outside every export. */
export const PICTURE_CARD_NAME = 'picture-card';

interface ExportConfig {
  x?: number;
  y?: number;
  width?: number;
  height?: number;
  pixelRatio?: number;
  imageSmoothingEnabled?: boolean;
}

/** True when some node of the layer blends with what lies beneath it in another way than painting over it. */
export function blendsOtherwise(layer: Konva.Layer): boolean {
  const blends = (node: Konva.Node) => {
    const operation = node.getAttr('globalCompositeOperation') as string | undefined;
    return operation !== undefined && operation !== 'source-over';
  };
  return blends(layer) || layer.find(blends).length > 0;
}

/**
 * The stage's layers drawn over one another onto one canvas, as the page shows them, with the
 * cards' shadows left out: they are the window's decoration, not the screenshot's. Under a
 * picture of one monitor they do not show anyway, as the picture covers its card; between the
 * pages of monitors of different sizes the export is clear where the page shows their grey.
 * Nothing on the page's own canvases is redrawn for it.
 */
export function drawLayersOnOneCanvas(stage: Konva.Stage, config: ExportConfig = {}): SceneCanvas {
  const x = config.x || 0;
  const y = config.y || 0;
  const width = config.width || stage.width();
  const height = config.height || stage.height();
  const pixelRatio = config.pixelRatio || 1;
  const canvas = new SceneCanvas({ width, height, pixelRatio });
  const context = canvas.getContext();
  if (config.imageSmoothingEnabled === false) context._context.imageSmoothingEnabled = false;
  // Each layer clears the canvas it draws on first; here that would wipe the layers beneath.
  context.clear = () => undefined;
  const cards = stage.find(`.${PICTURE_CARD_NAME}`).filter((card) => card.getAttr('shadowEnabled') !== false);
  // A change of a node asks for a redraw of its layer on the page; these are undone before it.
  const autoDraw = Konva.autoDrawEnabled;
  Konva.autoDrawEnabled = false;
  try {
    for (const card of cards) card.setAttr('shadowEnabled', false);
    context.save();
    if (x || y) context.translate(-x, -y);
    for (const layer of stage.getLayers()) {
      if (!layer.isVisible()) continue;
      if (!blendsOtherwise(layer)) {
        layer.drawScene(canvas);
        continue;
      }
      // Laid on as the library lays each layer: at its bitmap's own size, whole pixels.
      const own = layer._toKonvaCanvas({ ...config, x, y, width, height, pixelRatio });
      context.drawImage(own._canvas, x, y, own.getWidth() / own.getPixelRatio(), own.getHeight() / own.getPixelRatio());
      Konva.Util.releaseCanvas(own._canvas);
    }
    context.restore();
  } catch (error) {
    canvas._releaseIsolationCanvas();
    Konva.Util.releaseCanvas(canvas._canvas);
    throw error;
  } finally {
    for (const card of cards) card.setAttr('shadowEnabled', true);
    Konva.autoDrawEnabled = autoDraw;
  }
  canvas._releaseIsolationCanvas();
  return canvas;
}

/** Makes every export of the stage (toCanvas, toDataURL, toBlob …) draw onto one canvas. Gives back the function that undoes it. */
export function exportOnOneCanvas(stage: Konva.Stage): () => void {
  const own = stage._toKonvaCanvas;
  stage._toKonvaCanvas = (config: ExportConfig) => drawLayersOnOneCanvas(stage, config);
  return () => {
    stage._toKonvaCanvas = own;
  };
}
