import { blur, pixelate } from './redactionFilters.ts';
import type { RedactionSampling } from './redactionSampling.ts';

export type SourceImage = HTMLImageElement | HTMLCanvasElement | ImageBitmap;

/** The picture's size in its own pixels, or null while it has none (not loaded yet). */
export function pictureSize(image: SourceImage | null | undefined): { width: number; height: number } | null {
  if (!image) return null;
  const width = image instanceof HTMLImageElement ? image.naturalWidth : image.width;
  const height = image instanceof HTMLImageElement ? image.naturalHeight : image.height;
  return width > 0 && height > 0 ? { width, height } : null;
}

/**
 * The filtered copy of the picture under an area, or null when the picture's pixels cannot be
 * read (then the area shows its placeholder, never the unfiltered picture).
 */
export function renderRedaction(
  image: SourceImage,
  sampling: RedactionSampling,
  mode: 'blur' | 'pixelate',
  strength: number,
): HTMLCanvasElement | null {
  const canvas = document.createElement('canvas');
  canvas.width = sampling.width;
  canvas.height = sampling.height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) return null;
  try {
    context.setTransform(...sampling.transform);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(image, 0, 0);
    context.setTransform(1, 0, 0, 1, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
    if (mode === 'blur') blur(pixels, strength * sampling.scale);
    else pixelate(pixels, strength * sampling.scale);
    context.putImageData(pixels, 0, 0);
    return canvas;
  } catch (error) {
    console.warn('Failed to filter redaction area:', error);
    return null;
  }
}
