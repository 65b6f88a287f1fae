// How library thumbnails are encoded. They live inside the manifest, which is read at every start
// and written after every change, so each one is kept small: a JPEG about a tenth of a PNG's size.

export const THUMBNAIL_WIDTH = 360;
export const THUMBNAIL_ENCODING = { mimeType: 'image/jpeg', quality: 0.8 } as const;

/**
 * Every thumbnail fits in 360 × 360: a picture taller than that at 360 wide (a scrolling capture
 * is many screens tall) keeps its top. Cards and the Recent list show a 16:10 part of it anyway.
 */
export const THUMBNAIL_MAX_HEIGHT = 360;

/** The thumbnail's size for a width × height picture: the scale to at most 360 wide, and its top cut at 360. */
export function thumbnailSize(width: number, height: number): { scale: number; width: number; height: number } {
  const scale = Math.min(1, THUMBNAIL_WIDTH / width);
  return {
    scale,
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.min(THUMBNAIL_MAX_HEIGHT, Math.round(height * scale))),
  };
}

/** A thumbnail data URL this long cannot be one of the size above: one kept by an earlier version. */
export const OVERSIZED_THUMBNAIL_CHARS = 200_000;
