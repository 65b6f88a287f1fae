// Decoding a capture's picture once, away from the page's main thread: a picture element decodes
// on the main thread when first drawn to a canvas, and again whenever its decoded copy has been
// dropped, which for a 4K picture costs hundreds of milliseconds each time.

/** A decoded picture as the editor draws it: a bitmap, or a picture element where the page makes no bitmaps. */
export type Picture = HTMLImageElement | ImageBitmap;

/** Whether the page decodes pictures into bitmaps at all. */
export function canMakeBitmaps(): boolean {
  return typeof createImageBitmap === 'function';
}

/** A size to decode a picture at, as the bitmap decoder takes it. */
export interface DecodeSize {
  resizeWidth: number;
  resizeHeight: number;
}

/**
 * Pictures of more pixels than this are decoded at the size they are shown at: whole, one would
 * take gigabytes and minutes. Smaller ones are decoded whole, so what is exported keeps every pixel.
 */
export const LARGE_PICTURE_PIXELS = 8192 * 8192;

export function isLargePicture(picture: { width: number; height: number }): boolean {
  return picture.width * picture.height > LARGE_PICTURE_PIXELS;
}

/**
 * The size to decode a picture at when it is shown within `shown` (device pixels): its own size
 * (undefined) unless it is large, then the size at which it fits there.
 */
export function shownDecodeSize(picture: { width: number; height: number }, shown: { width: number; height: number }): DecodeSize | undefined {
  const { width, height } = picture;
  if (!(width > 0 && height > 0) || !isLargePicture(picture)) return undefined;
  const scale = Math.min(1, shown.width / width, shown.height / height);
  if (!(scale > 0) || scale === 1) return undefined;
  return { resizeWidth: Math.max(1, Math.round(width * scale)), resizeHeight: Math.max(1, Math.round(height * scale)) };
}

/**
 * The picture in the bytes as a bitmap, at `size` when given, or undefined where the page makes
 * none or cannot decode them. Decoded by a worker where the page can start one, so the page's own
 * thread stays free for clicks while a large picture decodes.
 */
export async function bitmapOfBlob(blob: Blob, size?: DecodeSize): Promise<ImageBitmap | undefined> {
  if (!canMakeBitmaps()) return undefined;
  const decoded = await decodeInWorker(blob, size);
  if (decoded !== NO_WORKER) return decoded;
  try {
    return await (size ? createImageBitmap(blob, { ...size, resizeQuality: 'medium' }) : createImageBitmap(blob));
  } catch {
    return undefined;
  }
}

// The worker's answer when there is none to ask, or it cannot decode: the page decodes itself.
const NO_WORKER = Symbol('no worker');
type WorkerAnswer = ImageBitmap | undefined | typeof NO_WORKER;

interface DecodeReply {
  id: number;
  bitmap?: ImageBitmap;
  unsupported?: boolean;
}

let decoder: { worker: Worker; waiting: Map<number, (answer: WorkerAnswer) => void>; nextId: number } | null | undefined;

/** Gives up the worker for good: every decode it still owes is done on the page's thread instead. */
function dropDecoder(): void {
  if (!decoder) return;
  const { worker, waiting } = decoder;
  decoder = null;
  worker.terminate();
  for (const answer of waiting.values()) answer(NO_WORKER);
}

function startDecoder(): typeof decoder {
  if (decoder !== undefined) return decoder;
  decoder = null;
  if (typeof Worker !== 'function') return null;
  try {
    const worker = new Worker(new URL('./pictureDecodeWorker.ts', import.meta.url));
    const waiting = new Map<number, (answer: WorkerAnswer) => void>();
    worker.onmessage = ({ data }: MessageEvent<DecodeReply>) => {
      const answer = waiting.get(data.id);
      waiting.delete(data.id);
      if (data.unsupported) {
        answer?.(NO_WORKER);
        dropDecoder();
      } else answer?.(data.bitmap);
    };
    // A worker that cannot load or answer decodes nothing more.
    worker.onerror = () => dropDecoder();
    worker.onmessageerror = () => dropDecoder();
    decoder = { worker, waiting, nextId: 0 };
  } catch {
    decoder = null;
  }
  return decoder;
}

function decodeInWorker(blob: Blob, size?: DecodeSize): Promise<WorkerAnswer> {
  const running = startDecoder();
  if (!running) return Promise.resolve(NO_WORKER);
  const id = running.nextId++;
  return new Promise((answer) => {
    running.waiting.set(id, answer);
    try {
      running.worker.postMessage({ id, blob, size });
    } catch {
      running.waiting.delete(id);
      answer(NO_WORKER);
    }
  });
}

/** The picture at the URL as a bitmap, or undefined where it cannot be read or decoded so; then a picture element may still show it. */
export async function bitmapOfUrl(url: string, size?: DecodeSize): Promise<ImageBitmap | undefined> {
  if (!canMakeBitmaps() || typeof fetch !== 'function') return undefined;
  try {
    const response = await fetch(url);
    if (!response.ok) return undefined;
    return await bitmapOfBlob(await response.blob(), size);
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
