import type { Screenshot } from '../screenshot.ts';

/**
 * Whether a screenshot whose picture a file holds still holds it elsewhere: in page memory, or
 * at the address of another file (the capture file the library has copied, which then goes).
 */
function holdsPictureElsewhere(screenshot: Screenshot, fileUrl: (path: string) => string): boolean {
  return (
    screenshot.originalFilePath !== undefined &&
    (screenshot.originalBytes !== undefined || screenshot.dataUrl !== fileUrl(screenshot.originalFilePath))
  );
}

/**
 * The screenshots that are not shown keep their pictures in their files only: the bytes they
 * arrived with and the object or data URLs made of them go, and their URLs name the files, from
 * which opening one loads it again. A screenshot whose picture is in no file yet keeps it.
 * Gives the same list when nothing changes, and the object URLs to release.
 */
export function releaseHiddenPictures(
  screenshots: Screenshot[],
  activeId: string | undefined,
  fileUrl: (path: string) => string,
): { screenshots: Screenshot[]; released: string[] } {
  if (!screenshots.some((entry) => entry.id !== activeId && holdsPictureElsewhere(entry, fileUrl))) return { screenshots, released: [] };
  const released: string[] = [];
  const kept = screenshots.map((entry) => {
    if (entry.id === activeId || !holdsPictureElsewhere(entry, fileUrl)) return entry;
    if (entry.dataUrl.startsWith('blob:')) released.push(entry.dataUrl);
    const { originalBytes: _bytes, ...rest } = entry;
    return { ...rest, dataUrl: fileUrl(entry.originalFilePath as string) };
  });
  return { screenshots: kept, released };
}
