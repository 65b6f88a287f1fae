import type { Screenshot } from '../shared/screenshot.ts';
import { releaseCanvas } from '../shared/releaseCanvas.ts';
import { dataUrlToBytes } from '../editor/clipboardImage.ts';
import { OVERSIZED_THUMBNAIL_CHARS, THUMBNAIL_ENCODING, thumbnailSize } from './thumbnailFormat.ts';

/** How many thumbnails are encoded again between two breaks for the page's other work. */
const BATCH = 16;

/** Whether a thumbnail is in a larger form earlier versions saved: a PNG, or a tall picture's whole length. */
export const isOldThumbnail = (url: string | undefined): url is string =>
  url !== undefined && (url.startsWith('data:image/png') || (url.startsWith('data:') && url.length > OVERSIZED_THUMBNAIL_CHARS));

/** A thumbnail data URL encoded again as the library keeps thumbnails now; undefined where the page cannot draw. */
export async function smallerThumbnail(url: string): Promise<string | undefined> {
  if (typeof createImageBitmap !== 'function' || typeof document === 'undefined') return undefined;
  const bitmap = await createImageBitmap(new Blob([dataUrlToBytes(url) as BlobPart], { type: 'image/png' }));
  const canvas = document.createElement('canvas');
  try {
    const size = thumbnailSize(bitmap.width, bitmap.height);
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) return undefined;
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, size.width, size.height);
    context.drawImage(bitmap, 0, 0, bitmap.width * size.scale, bitmap.height * size.scale);
    const smaller = canvas.toDataURL(THUMBNAIL_ENCODING.mimeType, THUMBNAIL_ENCODING.quality);
    return smaller.startsWith(`data:${THUMBNAIL_ENCODING.mimeType}`) && smaller.length < url.length ? smaller : undefined;
  } finally {
    bitmap.close();
    releaseCanvas(canvas);
  }
}

/**
 * Encodes again, a few at a time, the PNG thumbnails a library of an earlier version holds, and
 * hands them over all at once (one manifest write). A thumbnail that cannot be encoded again
 * stays as it is.
 */
export async function upgradeThumbnails(
  screenshots: readonly Screenshot[],
  apply: (changes: { id: string; from: string; to: string }[]) => void,
  encode: (url: string) => Promise<string | undefined> = smallerThumbnail,
): Promise<void> {
  const old = screenshots.filter((screenshot) => isOldThumbnail(screenshot.thumbnailDataUrl));
  const changes: { id: string; from: string; to: string }[] = [];
  for (let start = 0; start < old.length; start += BATCH) {
    const batch = old.slice(start, start + BATCH);
    const encoded = await Promise.all(batch.map((screenshot) => encode(screenshot.thumbnailDataUrl as string).catch(() => undefined)));
    batch.forEach((screenshot, i) => {
      const to = encoded[i];
      if (to) changes.push({ id: screenshot.id, from: screenshot.thumbnailDataUrl as string, to });
    });
    await new Promise((next) => setTimeout(next, 0));
  }
  if (changes.length > 0) apply(changes);
}
