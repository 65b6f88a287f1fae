import { THUMBNAIL_ENCODING, thumbnailSize } from '../../library/thumbnailFormat.ts';
import { readFile } from '../../bridge/index.ts';
import { releaseCanvas } from '../../shared/releaseCanvas.ts';
import type { Screenshot } from '../../shared/screenshot.ts';

/**
 * A JPEG data URL, at most 360 × 360 pixels (of a tall picture its top), of a capture's picture as it arrived, so the library
 * and the Recent list can show it without holding the whole picture: from its bytes, or from its
 * file for a capture handed over as one (a scrolling capture); undefined where the page cannot
 * draw pictures.
 */
export async function pictureThumbnail(screenshot: Screenshot): Promise<string | undefined> {
  const { width, height } = screenshot;
  if (!(width > 0 && height > 0)) return undefined;
  if (typeof createImageBitmap !== 'function' || typeof document === 'undefined') return undefined;
  const bytes = screenshot.originalBytes ?? (screenshot.originalFilePath ? await readFile(screenshot.originalFilePath) : undefined);
  if (!bytes) return undefined;
  const size = thumbnailSize(width, height);
  const resizeWidth = size.width;
  const resizeHeight = Math.max(1, Math.round(height * size.scale));
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: 'image/png' }), {
    resizeWidth,
    resizeHeight,
    resizeQuality: 'medium',
  });
  const canvas = document.createElement('canvas');
  try {
    canvas.width = resizeWidth;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) return undefined;
    // A JPEG has no transparency: what a picture leaves clear shows white, not black.
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, resizeWidth, size.height);
    context.drawImage(bitmap, 0, 0);
    return canvas.toDataURL(THUMBNAIL_ENCODING.mimeType, THUMBNAIL_ENCODING.quality);
  } finally {
    bitmap.close();
    releaseCanvas(canvas);
  }
}
