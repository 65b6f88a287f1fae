// Every reserved character is escaped, '/' included, so the whole path is one URL segment
// and names containing '#', '?' or '%' reach the host intact.
const ASSET_ORIGIN = 'asset://localhost/';

/** The URL under which a file the back end wrote can be shown, e.g. as an <img> src. */
export function convertFileSrc(path: string): string {
  return ASSET_ORIGIN + encodeURIComponent(path);
}
