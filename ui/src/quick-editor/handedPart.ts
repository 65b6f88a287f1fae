import { useLayoutEffect, useRef, useState } from 'react';
import { afterFirstPaint } from '../shared/afterFirstPaint.ts';
import { invoke } from '../bridge/index.ts';
import type { Rect, Size } from '../overlay/overlayGeometry.ts';

/** The part of the frozen picture the overlay handed over at the release. */
export interface HandedPart {
  /** The part's pixels alone, at the part's size. */
  canvas: HTMLCanvasElement;
  /** Where the part lies in the picture, in the picture's pixels. */
  part: Rect;
}

/** Where a part of the picture lies in the viewport, in CSS pixels. */
export function viewAreaOf(part: Rect, view: Size, picture: Size): Rect {
  const sx = picture.width > 0 ? view.width / picture.width : 1;
  const sy = picture.height > 0 ? view.height / picture.height : 1;
  return { x: part.x * sx, y: part.y * sy, width: part.width * sx, height: part.height * sy };
}

/** The picture's pixels that the editor's region covers, whole pixels outward. */
export function pictureRectOf(region: Rect, view: Size, picture: Size): Rect {
  const sx = view.width > 0 ? picture.width / view.width : 1;
  const sy = view.height > 0 ? picture.height / view.height : 1;
  const x = Math.floor(region.x * sx);
  const y = Math.floor(region.y * sy);
  return { x, y, width: Math.ceil((region.x + region.width) * sx) - x, height: Math.ceil((region.y + region.height) * sy) - y };
}

/** Whether the region lies wholly inside the handed part. */
export function partCovers(part: Rect, region: Rect, view: Size, picture: Size): boolean {
  const wanted = pictureRectOf(region, view, picture);
  return wanted.x >= part.x && wanted.y >= part.y && wanted.x + wanted.width <= part.x + part.width && wanted.y + wanted.height <= part.y + part.height;
}

const whole = (value: unknown): number | null => (typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : null);

/**
 * Asks the back end for the pixels the overlay shows inside `rect` and puts them in a canvas of
 * their own size; null when it has none (no native picture, an answer that does not fit), so the
 * caller falls back to the picture file.
 */
export async function fetchHandedPart(rect: Rect, picture: Size): Promise<HandedPart | null> {
  if (picture.width <= 0 || picture.height <= 0 || rect.width <= 0 || rect.height <= 0) return null;
  let answer: unknown;
  try {
    answer = await invoke('get_overlay_region_pixels', rect);
  } catch (error) {
    console.warn('The overlay could not hand over the selection\'s pixels:', error);
    return null;
  }
  const shot = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  const [x, y, width, height] = [whole(shot.x), whole(shot.y), whole(shot.width), whole(shot.height)];
  const rgba = shot.rgba;
  if (x === null || y === null || !width || !height || !(rgba instanceof Uint8Array)) return null;
  if (rgba.length !== width * height * 4 || x + width > picture.width || y + height > picture.height) return null;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  const pixels = new Uint8ClampedArray(rgba.buffer as ArrayBuffer, rgba.byteOffset, rgba.length);
  context.putImageData(new ImageData(pixels, width, height), 0, 0);
  return { canvas, part: { x, y, width, height } };
}

/** The overlay's answer for the selection: still on its way, the part, or none to be had. */
export type HandedAnswer = 'asking' | HandedPart | null;

const viewSize = (): Size => ({ width: window.innerWidth, height: window.innerHeight });
const ASK_AT_THE_LATEST_MS = 200;

/**
 * Asks once for the pixels of `region` once it appears (the release) and the frame that shows it
 * is painted, and answers what came; nothing while there is no region. Without a picture size
 * nothing is asked and the answer is null.
 */
export function useHandedPart(region: Rect | null, picture: Size | null): HandedAnswer | undefined {
  const [answer, setAnswer] = useState<HandedAnswer | undefined>(undefined);
  const latest = useRef({ region, picture });
  latest.current = { region, picture };
  const open = region !== null;
  useLayoutEffect(() => {
    const { region: at, picture: size } = latest.current;
    if (!at) {
      setAnswer(undefined);
      return;
    }
    if (!size) {
      setAnswer(null);
      return;
    }
    let current = true;
    let asked = false;
    setAnswer('asking');
    const rect = pictureRectOf(at, viewSize(), size);
    // Asked once the editor's first frame is painted: answering the ask holds both processes'
    // main threads, which would otherwise hold that frame back. A page that paints no frame (a
    // hidden one) asks after a moment all the same.
    const ask = () => {
      if (asked) return;
      asked = true;
      void fetchHandedPart(rect, size).then((part) => {
        if (current) setAnswer(part);
      });
    };
    const cancelPaintWait = afterFirstPaint(ask);
    const atTheLatest = setTimeout(ask, ASK_AT_THE_LATEST_MS);
    return () => {
      current = false;
      cancelPaintWait();
      clearTimeout(atTheLatest);
    };
  }, [open]);
  // Until the effect has taken the region (the render that opens it comes first), nothing: the
  // editor is shown only after it, while the answer is on its way.
  return open ? answer : undefined;
}
