import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { readFile } from '../bridge/index.ts';
import { pngObjectUrl } from '../app/captureData.ts';
import type { Screenshot } from '../app/screenshot.ts';
import { bitmapOfBlob, bitmapOfUrl, canMakeBitmaps, releasePicture, takeDecodeAhead, type Picture } from './pictureDecode.ts';

/**
 * The active screenshot's decoded picture: from its URL, falling back to reading its file; a
 * library entry with a thumbnail is read from its file first. It is decoded off the main thread
 * into a bitmap where the page can, else shown through a picture element; a bitmap no longer
 * shown is freed. A reload of the same screenshot keeps its previous picture until the next one has
 * loaded; another screenshot shows none until its own has, so nothing drawn or exported in
 * between takes the previous screenshot's pixels. A superseded load changes nothing. Only another
 * screenshot or another address loads anew: a new thumbnail or the library's copy of the file
 * must not reload the picture, as each reload renders another thumbnail.
 */
export function usePictureLoad(screenshot: Screenshot | null): Picture | null {
  const [loaded, setLoaded] = useState<{ picture: Picture; owner: string } | null>(null);
  const id = screenshot?.id;
  const picture = loaded?.picture ?? null;
  const dataUrl = screenshot?.dataUrl;
  // Read when a load starts, never a reason for one.
  const current = useRef({ path: screenshot?.originalFilePath, hasThumbnail: Boolean(screenshot?.thumbnailDataUrl) });
  useLayoutEffect(() => {
    current.current = { path: screenshot?.originalFilePath, hasThumbnail: Boolean(screenshot?.thumbnailDataUrl) };
  });

  // Freed once the next picture has been committed, so no node still draws it.
  const shown = useRef<Picture | null>(null);
  useEffect(() => {
    const previous = shown.current;
    shown.current = picture;
    if (previous !== picture) releasePicture(previous);
  }, [picture]);
  useEffect(
    () => () => {
      releasePicture(shown.current);
      shown.current = null;
    },
    [],
  );

  useEffect(() => {
    const { path, hasThumbnail } = current.current;
    if (id === undefined || dataUrl === undefined) {
      setLoaded(null);
      return;
    }
    const setPicture = (next: Picture | null) => setLoaded(next ? { picture: next, owner: id } : null);
    let superseded = false;
    let objectUrl: string | undefined;

    const show = (bitmap: ImageBitmap) => {
      if (superseded) bitmap.close();
      else setPicture(bitmap);
    };

    const urlLoad = (url: string, mayFallBack: boolean) => {
      if (!canMakeBitmaps()) {
        elementLoad(url, mayFallBack);
        return;
      }
      void (takeDecodeAhead(url) ?? bitmapOfUrl(url)).then((bitmap) => {
        if (bitmap) show(bitmap);
        else if (!superseded) elementLoad(url, mayFallBack);
      });
    };

    const elementLoad = (url: string, mayFallBack: boolean) => {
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
        const bitmap = await bitmapOfBlob(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
        if (bitmap) {
          show(bitmap);
          return true;
        }
        if (superseded) return true;
        if (objectUrl) URL.revokeObjectURL?.(objectUrl);
        objectUrl = pngObjectUrl(bytes);
        elementLoad(objectUrl, false);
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

  // Decided as the screenshot changes, not an effect later, so not even the first drawing of
  // another screenshot shows this one's picture.
  return loaded !== null && loaded.owner === id ? loaded.picture : null;
}
