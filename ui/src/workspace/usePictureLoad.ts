import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { readFile } from '../bridge/index.ts';
import { pngObjectUrl } from '../shared/captureData.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { bitmapOfBlob, bitmapOfUrl, canMakeBitmaps, isLargePicture, releasePicture, shownDecodeSize, takeDecodeAhead, type Picture } from '../shared/pictureDecode.ts';

/** Where the picture is shown, in device pixels. */
export interface ShownArea {
  width: number;
  height: number;
}

/**
 * The active screenshot's decoded picture: from its URL, falling back to reading its file; a
 * library entry with a thumbnail, and a picture whose URL is another origin's, are read from their
 * files first. It is decoded off the main thread
 * into a bitmap where the page can, else shown through a picture element; a bitmap no longer
 * shown is freed. A reload of the same screenshot keeps its previous picture until the next one has
 * loaded; another screenshot shows none until its own has, so nothing drawn or exported in
 * between takes the previous screenshot's pixels. A superseded load changes nothing. Only another
 * screenshot or another address loads anew: a new thumbnail or the library's copy of the file
 * must not reload the picture, as each reload renders another thumbnail; going back to the
 * screenshot whose picture is still kept shows that picture without reading it again. A large picture is
 * decoded at the size at which it fits `shownArea`, never whole.
 */
export function usePictureLoad(screenshot: Screenshot | null, shownArea?: ShownArea): Picture | null {
  const [loaded, setLoaded] = useState<{ picture: Picture; owner: string; url: string } | null>(null);
  const kept = useRef(loaded);
  const id = screenshot?.id;
  const picture = loaded?.picture ?? null;
  const dataUrl = screenshot?.dataUrl;
  // Read when a load starts, never a reason for one.
  const describe = () => ({
    path: screenshot?.originalFilePath,
    hasThumbnail: Boolean(screenshot?.thumbnailDataUrl),
    size: { width: screenshot?.width ?? 0, height: screenshot?.height ?? 0 },
    shown: shownArea ?? screenArea(),
  });
  const current = useRef(describe());
  useLayoutEffect(() => {
    current.current = describe();
    kept.current = loaded;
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

  // One load at a time: each switch would otherwise read and decode its picture even once
  // superseded, and where the page decodes on its own thread a quick run of switches queues
  // them all, the last one asked for behind every other. A load asked for while one runs waits,
  // and a later one takes its place.
  const queue = useRef<{ running: boolean; next: (() => Promise<void>) | null }>({ running: false, next: null });

  useEffect(() => {
    const { path, hasThumbnail, size, shown: area } = current.current;
    const decodeSize = shownDecodeSize(size, area);
    // Whole, a large picture would cost gigabytes; a picture element can only decode it so.
    const elementMayShow = !isLargePicture(size);
    if (id === undefined || dataUrl === undefined) {
      setLoaded(null);
      return;
    }
    // Back to the screenshot whose picture is still at hand: it is shown as it is, unread.
    if (kept.current?.owner === id && kept.current.url === dataUrl) return;
    const setPicture = (next: Picture | null) => setLoaded(next ? { picture: next, owner: id, url: dataUrl } : null);
    let superseded = false;
    let objectUrl: string | undefined;

    const show = (bitmap: ImageBitmap) => {
      if (superseded) bitmap.close();
      else setPicture(bitmap);
    };

    // Each settles once its reads and decodes have ended.
    const urlLoad = async (url: string, mayFallBack: boolean): Promise<void> => {
      if (!canMakeBitmaps()) {
        if (elementMayShow) elementLoad(url, mayFallBack);
        else setPicture(null);
        return;
      }
      const ahead = decodeSize ? undefined : takeDecodeAhead(url);
      const bitmap = await (ahead ?? bitmapOfUrl(url, decodeSize));
      if (bitmap) show(bitmap);
      else if (superseded) return;
      else if (elementMayShow) elementLoad(url, mayFallBack);
      // A large picture the URL does not give as a bitmap is read from its file, at its size.
      else if (mayFallBack && path) {
        if (!(await fileLoad()) && !superseded) setPicture(null);
      } else setPicture(null);
    };

    // Not waited for: a picture element may take its time, and decodes where it is drawn.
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
        const bitmap = await bitmapOfBlob(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }), decodeSize);
        if (bitmap) {
          show(bitmap);
          return true;
        }
        if (superseded) return true;
        if (!elementMayShow) return false;
        if (objectUrl) URL.revokeObjectURL?.(objectUrl);
        objectUrl = pngObjectUrl(bytes);
        elementLoad(objectUrl, false);
        return true;
      } catch (error) {
        console.warn('Preview file fallback failed:', error);
        return false;
      }
    };

    const load = async (): Promise<void> => {
      // Superseded while it waited: another load has taken its place.
      if (superseded) return;
      // A picture drawn from another origin (the asset address of a library file) taints the
      // canvas, and nothing drawn on it can be copied, downloaded or made a thumbnail: such a
      // picture is read from its file first, and so is any library entry with a thumbnail.
      if (!(path && (hasThumbnail || !ownOrigin(dataUrl)))) return urlLoad(dataUrl, true);
      if (!(await fileLoad()) && !superseded) await urlLoad(dataUrl, true);
    };

    const run = (job: () => Promise<void>) => {
      const waiting = queue.current;
      if (waiting.running) {
        waiting.next = job;
        return;
      }
      waiting.running = true;
      void job()
        .catch((error: unknown) => console.warn('Failed to load screenshot preview:', error))
        .finally(() => {
          waiting.running = false;
          const next = waiting.next;
          waiting.next = null;
          if (next) run(next);
        });
    };
    run(load);

    return () => {
      superseded = true;
      if (objectUrl) URL.revokeObjectURL?.(objectUrl);
    };
  }, [id, dataUrl]);

  // Decided as the screenshot changes, not an effect later, so not even the first drawing of
  // another screenshot shows this one's picture.
  return loaded !== null && loaded.owner === id ? loaded.picture : null;
}

/** Whether a picture at this address draws on a canvas without tainting it: the page's own. */
function ownOrigin(url: string): boolean {
  if (url.startsWith('blob:') || url.startsWith('data:')) return true;
  try {
    return new URL(url, window.location.href).origin === window.location.origin;
  } catch {
    return false;
  }
}

/** The whole screen in device pixels: no view shows a fitted picture larger. */
function screenArea(): ShownArea {
  const ratio = typeof window !== 'undefined' ? window.devicePixelRatio || 1 : 1;
  const screen = typeof window !== 'undefined' ? window.screen : undefined;
  return { width: (screen?.width || 1920) * ratio, height: (screen?.height || 1080) * ratio };
}
