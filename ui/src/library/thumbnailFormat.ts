// How library thumbnails are encoded. They live inside the manifest, which is read at every start
// and written after every change, so each one is kept small: a JPEG about a tenth of a PNG's size.

export const THUMBNAIL_WIDTH = 360;
export const THUMBNAIL_ENCODING = { mimeType: 'image/jpeg', quality: 0.8 } as const;
