import { convertFileSrc } from '../bridge/index.ts';

/** The frozen screenshot of this overlay's monitor; `path` only when the back end wrote it to a file. */
export interface OverlayBackground {
  url: string | null;
  path: string | null;
  /** The window shows its own copy of the picture beneath the page from its first frame, until the page has drawn it; it holds the pixels too. */
  native: boolean;
}

export const NO_BACKGROUND: OverlayBackground = { url: null, path: null, native: false };

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/**
 * Reads a get_overlay_screenshot answer: the file when there is one, else the data URL. An answer
 * with neither keeps the picture already shown.
 */
export function backgroundFrom(answer: unknown, previous: OverlayBackground): OverlayBackground {
  const shot = (typeof answer === 'object' && answer !== null ? answer : {}) as {
    imagePath?: unknown;
    dataUrl?: unknown;
    nativeBackground?: unknown;
  };
  const path = text(shot.imagePath);
  const url = path !== null ? convertFileSrc(path) : text(shot.dataUrl);
  if (url === null) return { ...previous, path };
  return { url, path, native: shot.nativeBackground === true };
}

/** A CSS url() of the picture, quoted. */
export const cssUrl = (url: string) => `url("${url.replace(/["\\]/g, '\\$&')}")`;

/**
 * The scene's CSS background: the picture stretched over the whole viewport. The URL is quoted, since
 * an unquoted url() breaks on the parentheses and quotes that encoded file paths keep.
 */
export function backgroundCss(url: string | null): string {
  if (url === null) return 'transparent';
  return `${cssUrl(url)} no-repeat top left / 100% 100%`;
}

