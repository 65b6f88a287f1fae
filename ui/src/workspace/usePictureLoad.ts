import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { readFile } from '../bridge/index.ts';
import { pngObjectUrl } from '../app/captureData.ts';
import type { Screenshot } from '../app/screenshot.ts';

/**
 * The active screenshot's decoded picture: from its URL, falling back to reading its file; a
 * library entry with a thumbnail is read from its file first. The previous picture stays until
 * the next one has loaded; a superseded load changes nothing. Only another screenshot or another
 * address loads anew: a new thumbnail or the library's copy of the file must not reload the
 * picture, as each reload renders another thumbnail.
 */
export function usePictureLoad(screenshot: Screenshot | null): HTMLImageElement | null {
  const [picture, setPicture] = useState<HTMLImageElement | null>(null);
  const id = screenshot?.id;
  const dataUrl = screenshot?.dataUrl;
  // Read when a load starts, never a reason for one.
  const current = useRef({ path: screenshot?.originalFilePath, hasThumbnail: Boolean(screenshot?.thumbnailDataUrl) });
  useLayoutEffect(() => {
    current.current = { path: screenshot?.originalFilePath, hasThumbnail: Boolean(screenshot?.thumbnailDataUrl) };
  });

  useEffect(() => {
    const { path, hasThumbnail } = current.current;
    if (id === undefined || dataUrl === undefined) {
      setPicture(null);
      return;
    }
    let superseded = false;
    let objectUrl: string | undefined;

    const urlLoad = (url: string, mayFallBack: boolean) => {
      const image = new window.Image();
      image.onload = () => {
        if (!superseded) setPicture(image);
      };
      image.onerror = (event) => {
        if (superseded) return;
        if (mayFallBack && path) {
          console.warn('Preview URL failed to load, falling back to direct file read:', path);
          void fileLoad().then((ok) => !ok && !superseded && setPicture(null));
        } else {
          console.error('Failed to load screenshot preview:', url, event);
          setPicture(null);
        }
      };
      image.src = url;
    };

    const fileLoad = async (): Promise<boolean> => {
      if (!path) return false;
      try {
        const bytes = await readFile(path);
        if (superseded) return true;
        if (objectUrl) URL.revokeObjectURL?.(objectUrl);
        objectUrl = pngObjectUrl(bytes);
        urlLoad(objectUrl, false);
        return true;
      } catch (error) {
        console.warn('Preview file fallback failed:', error);
        return false;
      }
    };

    if (path && hasThumbnail) void fileLoad().then((ok) => !ok && !superseded && urlLoad(dataUrl, true));
    else urlLoad(dataUrl, true);

    return () => {
      superseded = true;
      if (objectUrl) URL.revokeObjectURL?.(objectUrl);
    };
  }, [id, dataUrl]);

  return picture;
}
