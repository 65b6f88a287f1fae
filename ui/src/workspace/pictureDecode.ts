// Decoding a capture's picture once, away from the page's main thread: a picture element decodes
// on the main thread when first drawn to a canvas, and again whenever its decoded copy has been
// dropped, which for a 4K picture costs hundreds of milliseconds each time.

/** A decoded picture as the editor draws it: a bitmap, or a picture element where the page makes no bitmaps. */
export type Picture = HTMLImageElement | ImageBitmap;

/** Whether the page decodes pictures into bitmaps at all. */
export function canMakeBitmaps(): boolean {
  return typeof createImageBitmap === 'function';
}

/** The picture in the bytes as a bitmap, or undefined where the page makes none or cannot decode them. */
export async function bitmapOfBlob(blob: Blob): Promise<ImageBitmap | undefined> {
  if (!canMakeBitmaps()) return undefined;
  try {
    return await createImageBitmap(blob);
  } catch {
    return undefined;
  }
}

/** The picture at the URL as a bitmap, or undefined where it cannot be read or decoded so; then a picture element may still show it. */
export async function bitmapOfUrl(url: string): Promise<ImageBitmap | undefined> {
  if (!canMakeBitmaps() || typeof fetch !== 'function') return undefined;
  try {
    const response = await fetch(url);
    if (!response.ok) return undefined;
    return await bitmapOfBlob(await response.blob());
  } catch {
    return undefined;
  }
}

/** Frees a bitmap's pixels at once rather than at the next collection; a picture element has nothing to free. */
export function releasePicture(picture: Picture | null | undefined): void {
  if (typeof ImageBitmap !== 'undefined' && picture instanceof ImageBitmap) picture.close();
}

// One decode started as a capture arrives, so the picture is ready when the editor asks for it.
let early: { url: string; decode: Promise<ImageBitmap | undefined> } | undefined;

/**
 * Starts decoding a new capture's bytes, shown at `url`, and gives the decode; undefined where the
 * page makes no bitmaps. A decode that was never taken is freed.
 */
export function decodeAhead(url: string, bytes: Uint8Array): Promise<ImageBitmap | undefined> | undefined {
  if (!canMakeBitmaps()) return undefined;
  const previous = early;
  const decode = bitmapOfBlob(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
  early = { url, decode };
  if (previous) void previous.decode.then(releasePicture);
  return decode;
}

/** How long the page's thread is left free for a started decode to read its bytes. */
export const DECODE_START_MS = 16;

/**
 * Settles once the decode has had time to read its bytes: the page reads them on its own thread,
 * so a decode started just before long work there would wait for all of it before it begins.
 */
export function decodeStarted(decode: Promise<unknown>): Promise<void> {
  return new Promise((done) => {
    const timer = setTimeout(done, DECODE_START_MS);
    void decode.finally(() => {
      clearTimeout(timer);
      done();
    });
  });
}

/** The decode started ahead for the URL, handed over once; undefined when none was. */
export function takeDecodeAhead(url: string): Promise<ImageBitmap | undefined> | undefined {
  if (early?.url !== url) return undefined;
  const { decode } = early;
  early = undefined;
  return decode;
}
