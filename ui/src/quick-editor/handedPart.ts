import { invoke } from '../bridge/index.ts';
import type { Rect, Size } from '../overlay/overlayGeometry.ts';

/** The part of the frozen picture the overlay handed over at the release, in the picture's pixels. */
export interface HandedPart {
  /** The whole picture's size, with only the part drawn in it. */
  canvas: HTMLCanvasElement;
  part: Rect;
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
 * Asks the back end for the pixels the overlay shows inside `rect` and draws them where they lie
 * in a canvas of the picture's size; null when it has none (no native picture, an answer that does
 * not fit), so the caller falls back to the picture file.
 */
export async function fetchHandedPart(rect: Rect, picture: Size): Promise<HandedPart | null> {
  if (picture.width <= 0 || picture.height <= 0 || rect.width <= 0 || rect.height <= 0) return null;
  let answer: unknown;
  try {
    answer = await invoke('get_overlay_region_pixels', rect);
  } catch (error) {
    console.warn('Quick edit could not take the selection from the overlay:', error);
    return null;
  }
  const shot = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  const [x, y, width, height] = [whole(shot.x), whole(shot.y), whole(shot.width), whole(shot.height)];
  const rgba = shot.rgba;
  if (x === null || y === null || !width || !height || !(rgba instanceof Uint8Array)) return null;
  if (rgba.length !== width * height * 4 || x + width > picture.width || y + height > picture.height) return null;
  const canvas = document.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  const pixels = new Uint8ClampedArray(rgba.buffer as ArrayBuffer, rgba.byteOffset, rgba.length);
  context.putImageData(new ImageData(pixels, width, height), x, y);
  return { canvas, part: { x, y, width, height } };
}
