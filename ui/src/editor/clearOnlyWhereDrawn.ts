// A layer that clears only where it drew last time, rather than its whole canvas. The web engine
// repaints every pixel a canvas call touches, and without the GPU it paints them in software and
// ships them to the window, so a full clear of a viewport-sized layer at each move of a drag
// costs a viewport of pixels per frame; the shapes' box is usually a small part of that.

import type Konva from 'konva';
import { useCallback, useRef } from 'react';

export interface DrawnBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The part of a layer this needs; a Konva layer has it as it is. */
export interface ClearableLayer {
  getCanvas(): { getContext(): { clear(bounds?: DrawnBox): void } };
  drawScene(canvas?: unknown, top?: unknown): unknown;
  getClientRect(config?: object): DrawnBox;
}

// The canvas library's own measure of what a node paints, the one it sizes its isolation surfaces
// by: strokes padded by their joins' reach (a pointed arrow head reaches past its stroke's half
// width, the more so the larger it is drawn), shadows by their blur, text by its glyphs' ink.
const PAINTED = { _forDrawing: true };
// Antialiased edges and a curve bending past its points lie outside even that: these margins take
// them in, with room to spare.
const FIXED_MARGIN = 8;
const SHARE_MARGIN = 0.05;

/**
 * What a draw that reports `box` may have painted, widened by the margins and cut outward to
 * whole pixels: null for the empty box a layer with nothing shown reports, 'unknown' for a box
 * that is no box.
 */
export function coveredBox(box: DrawnBox): DrawnBox | null | 'unknown' {
  const { x, y, width, height } = box;
  if (![x, y, width, height].every(Number.isFinite) || width < 0 || height < 0) return 'unknown';
  if (width === 0 && height === 0) return null;
  const margin = FIXED_MARGIN + SHARE_MARGIN * Math.max(width, height);
  const left = Math.floor(x - margin);
  const top = Math.floor(y - margin);
  return { x: left, y: top, width: Math.ceil(x + width + margin) - left, height: Math.ceil(y + height + margin) - top };
}

/**
 * Makes the layer clear, before each draw onto its own canvas, only what its last draw covered,
 * and all of it when that cannot be told. A draw onto another canvas (an export) is left as it
 * was. Gives back the function that undoes it.
 */
export function clearOnlyWhereDrawn(layer: ClearableLayer | Konva.Layer): () => void {
  const target = layer as ClearableLayer;
  const ownCanvas = target.getCanvas();
  const context = ownCanvas.getContext();
  const fullClear = context.clear;
  const ownDraw = target.drawScene;
  // Where the layer's own canvas may hold pixels; null when it holds none.
  let drawn: DrawnBox | null | 'unknown' = 'unknown';
  context.clear = function (bounds?: DrawnBox) {
    if (bounds) fullClear.call(this, bounds);
    else if (drawn === 'unknown') fullClear.call(this);
    else if (drawn) fullClear.call(this, drawn);
  };
  target.drawScene = function (canvas?: unknown, top?: unknown) {
    const result = ownDraw.call(this, canvas, top);
    if (!canvas || canvas === ownCanvas) drawn = coveredBox(target.getClientRect(PAINTED));
    return result;
  };
  return () => {
    context.clear = fullClear;
    target.drawScene = ownDraw;
  };
}

/** A ref for a layer that clears only where it drew, undone when the layer goes. */
export function useClearOnlyWhereDrawn(): (layer: Konva.Layer | null) => void {
  const undo = useRef<(() => void) | null>(null);
  return useCallback((layer: Konva.Layer | null) => {
    undo.current?.();
    undo.current = layer ? clearOnlyWhereDrawn(layer) : null;
  }, []);
}
