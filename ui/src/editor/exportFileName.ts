import type { ImageFormat } from '../settings/appSettings.ts';

const two = (n: number) => String(n).padStart(2, '0');

/** prefix_YYYY-MM-DD_HH-MM-SS.extension, in local time, from one reading of the clock. */
export function makeExportFileName(prefix = 'screenshot', extension = 'png', now: Date = new Date()): string {
  const date = `${String(now.getFullYear()).padStart(4, '0')}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
  const time = `${two(now.getHours())}-${two(now.getMinutes())}-${two(now.getSeconds())}`;
  return `${prefix}_${date}_${time}.${extension}`;
}

/** The name as it is when it already ends in ".extension" (any case), else with it added. */
export function ensureFileExtension(name: string, extension: string): string {
  return name.toLowerCase().endsWith(`.${extension.toLowerCase()}`) ? name : `${name}.${extension}`;
}

/** The longest file name, in UTF-8 bytes, that the usual Linux filesystems take. */
export const MAX_FILE_NAME_BYTES = 255;

const utf8 = new TextEncoder();

/**
 * `stem` followed by `ending`, the stem cut at a character boundary so the whole name fits in
 * MAX_FILE_NAME_BYTES: a window title can be longer than any file name.
 */
export function fitFileName(stem: string, ending: string): string {
  let room = MAX_FILE_NAME_BYTES - utf8.encode(ending).length;
  let kept = '';
  for (const character of stem) {
    room -= utf8.encode(character).length;
    if (room < 0) break;
    kept += character;
  }
  return kept + ending;
}

/** "name.png", else "name-2.png", "name-3.png" …: the first that `isTaken` does not report. */
export async function nextFreeFileName(
  fileName: string,
  isTaken: (candidate: string) => Promise<boolean>,
  maxAttempts = 1000,
): Promise<string> {
  const dot = fileName.lastIndexOf('.');
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  const extension = dot > 0 ? fileName.slice(dot) : '';
  for (let attempt = 1; attempt <= maxAttempts; attempt += 1) {
    const candidate = fitFileName(stem, attempt === 1 ? extension : `-${attempt}${extension}`);
    if (!(await isTaken(candidate))) return candidate;
  }
  throw new Error(`No free file name for ${fileName}`);
}

// The picture formats a typed file name can ask for, by its extension in lower case.
const FORMAT_OF_EXTENSION: ReadonlyMap<string, ImageFormat> = new Map([
  ['png', 'png'],
  ['jpg', 'jpg'],
  ['jpeg', 'jpg'],
  ['webp', 'webp'],
]);

/**
 * Where a Save As writes and in which format, so the bytes always match the name: a name ending
 * in a picture format's extension (any case) is written in that format; any other name gets the
 * chosen format's extension added.
 */
export function savedFileTarget(path: string, format: ImageFormat): { path: string; format: ImageFormat } {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  // A leading dot starts a hidden file's name, not an extension.
  const typed = dot > 0 ? FORMAT_OF_EXTENSION.get(name.slice(dot + 1).toLowerCase()) : undefined;
  return typed ? { path, format: typed } : { path: `${path}.${format}`, format };
}
