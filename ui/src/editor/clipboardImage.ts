import { Image as HostImage, invoke, isHostAvailable, readFile, writeImage } from '../bridge/index.ts';
import { recordDiagnosticEvent } from '../settings/diagnostics.ts';

export interface ClipboardImageSource {
  /** A data URL of the picture, or another URL of it. */
  dataUrl: string;
  pngBytes?: Uint8Array | undefined;
  /** An encoded picture file, read whole when no bytes are given. */
  sourceFilePath?: string | undefined;
}

/** The bytes of the base64 part of a data URL; fails for any other text. */
export function dataUrlToBytes(dataUrl: string): Uint8Array {
  const comma = dataUrl.indexOf(',');
  if (comma < 0) throw new Error('Not a data URL');
  const text = dataUrl.slice(comma + 1);
  // The engine's own decoder where there is one: a megabyte in about a millisecond.
  const fromBase64 = (Uint8Array as { fromBase64?: (text: string) => Uint8Array }).fromBase64;
  if (typeof fromBase64 === 'function') return fromBase64.call(Uint8Array, text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The MIME type named in a data URL's head; PNG for anything else. */
export function mimeTypeOfDataUrl(dataUrl: string): string {
  const match = /^data:([^;,]*)[;,]/.exec(dataUrl);
  return match?.[1] || 'image/png';
}

async function sourceBytes({ dataUrl, pngBytes, sourceFilePath }: ClipboardImageSource): Promise<Uint8Array> {
  if (pngBytes && pngBytes.length > 0) return pngBytes;
  if (sourceFilePath) {
    const read = await readFile(sourceFilePath);
    if (read.length > 0) return read;
  }
  return dataUrlToBytes(dataUrl);
}

async function writeAsHostImage(bytes: Uint8Array): Promise<void> {
  const image = await HostImage.fromBytes(bytes);
  try {
    await writeImage(image);
  } finally {
    void image.close().catch(() => undefined);
  }
}

function canUseBrowserClipboard(): boolean {
  return typeof ClipboardItem !== 'undefined' && typeof navigator.clipboard?.write === 'function';
}

/**
 * Puts a picture on the system clipboard, trying the host's image service, then its raw-bytes
 * write, then the back end (or, in a plain browser, the browser's clipboard).
 */
export async function copyImageToClipboard(source: ClipboardImageSource): Promise<void> {
  const bytes = await sourceBytes(source);
  let last: unknown;

  try {
    await writeAsHostImage(bytes);
    return;
  } catch (error) {
    last = error;
    console.warn('Clipboard image write failed, trying raw bytes:', error);
  }
  try {
    await writeImage(bytes);
    return;
  } catch (error) {
    last = error;
    console.warn('Raw-bytes clipboard write failed:', error);
  }

  const inApp = isHostAvailable();
  if (inApp) {
    try {
      await invoke('write_image_to_clipboard', { data: bytes });
      return;
    } catch (error) {
      last = error;
      console.warn('Backend clipboard write failed:', error);
    }
  } else if (canUseBrowserClipboard()) {
    const type = mimeTypeOfDataUrl(source.dataUrl);
    const blob = new Blob([bytes as Uint8Array<ArrayBuffer>], { type });
    await navigator.clipboard.write([new ClipboardItem({ [type]: blob })]);
    return;
  }

  if (inApp) recordDiagnosticEvent('clipboard_failed');
  const cause = last instanceof Error ? last.message : 'desktop clipboard write failed';
  throw new Error(`Unable to write image to clipboard: ${cause}`);
}
