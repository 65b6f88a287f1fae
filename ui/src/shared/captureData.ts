// Capture results as they arrive from the back end and the quick editor.

import type { Screenshot } from './screenshot.ts';

/** The bytes of a capture value: bytes, a byte buffer, numbers, base64 (or a data URL), or {data}. */
export function captureDataBytes(value: unknown): Uint8Array | undefined {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (Array.isArray(value)) return Uint8Array.from(value as number[]);
  if (typeof value === 'string') return base64Bytes(value);
  if (typeof value === 'object' && value !== null && 'data' in value) return captureDataBytes(value.data);
  return undefined;
}

function base64Bytes(text: string): Uint8Array | undefined {
  const comma = text.indexOf(',');
  const encoded = comma >= 0 ? text.slice(comma + 1) : text;
  try {
    return Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
  } catch {
    return undefined;
  }
}

const startsWith = (bytes: Uint8Array, at: number, text: string) =>
  bytes.length >= at + text.length && Array.from(text).every((c, i) => bytes[at + i] === c.charCodeAt(0));

/**
 * Whether the bytes begin as a picture file does (PNG, JPEG, WebP, GIF or BMP): anything else
 * would become a library entry with no picture in it.
 */
export function looksLikePicture(bytes: Uint8Array): boolean {
  return (
    startsWith(bytes, 0, '\x89PNG') ||
    (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) ||
    (startsWith(bytes, 0, 'RIFF') && startsWith(bytes, 8, 'WEBP')) ||
    startsWith(bytes, 0, 'GIF8') ||
    startsWith(bytes, 0, 'BM')
  );
}

/** A width or height that a picture can have. */
export function isPictureSize(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

/** An object URL for PNG bytes, so the picture is shown without building a base64 text. */
export function pngObjectUrl(bytes: Uint8Array): string {
  return URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
}

/** "Screenshot " and the local time of day, as new captures are named. */
export function screenshotName(now: Date): string {
  return `Screenshot ${now.toLocaleTimeString()}`;
}

/** A scrolling capture's name: "Scroll ", the scrolled window's title, " - " and the local time of day. */
export function scrollingName(windowTitle: string, now: Date): string {
  return `Scroll ${windowTitle} - ${now.toLocaleTimeString()}`;
}

/** A "screenshot-captured" detail that can be shown: a picture URL and a usable size. */
export function isCompleteScreenshot(detail: unknown): detail is Screenshot {
  if (typeof detail !== 'object' || detail === null) return false;
  const { dataUrl, width, height } = detail as Partial<Screenshot>;
  return typeof dataUrl === 'string' && dataUrl !== '' && isPictureSize(width) && isPictureSize(height);
}
