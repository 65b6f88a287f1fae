import { THUMBNAIL_ENCODING, THUMBNAIL_WIDTH } from '../../library/thumbnailFormat.ts';
import { readFile } from '../../bridge/index.ts';
import { releaseCanvas } from '../../shared/releaseCanvas.ts';
import type { Screenshot } from '../../shared/screenshot.ts';

/**
 * A JPEG data URL, at most 360 pixels wide, of a capture's picture as it arrived, so the library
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
  const resizeWidth = Math.min(THUMBNAIL_WIDTH, width);
  const resizeHeight = Math.max(1, Math.round((height * resizeWidth) / width));
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart], { type: 'image/png' }), {
    resizeWidth,
    resizeHeight,
    resizeQuality: 'medium',
  });
  const canvas = document.createElement('canvas');
  try {
    canvas.width = resizeWidth;
    canvas.height = resizeHeight;
    const context = canvas.getContext('2d');
    if (!context) return undefined;
    // A JPEG has no transparency: what a picture leaves clear shows white, not black.
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, resizeWidth, resizeHeight);
    context.drawImage(bitmap, 0, 0);
    return canvas.toDataURL(THUMBNAIL_ENCODING.mimeType, THUMBNAIL_ENCODING.quality);
  } finally {
    bitmap.close();
    releaseCanvas(canvas);
  }
}
