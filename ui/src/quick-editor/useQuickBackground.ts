import { useEffect, useState } from 'react';
import { releaseCanvas } from '../shared/releaseCanvas.ts';
import { readFile } from '../bridge/index.ts';
import type { SourceImage } from '../editor/redactionBitmap.ts';
import type { Rect, Size } from '../overlay/overlayGeometry.ts';
import { partCovers, useHandedPart, viewAreaOf, type HandedAnswer } from './handedPart.ts';

/** The picture type a file's extension names; a query or fragment does not count. */
export function imageTypeOfPath(path: string): string {
  const bare = (path.split(/[?#]/)[0] ?? '').toLowerCase();
  if (bare.endsWith('.bmp')) return 'image/bmp';
  if (bare.endsWith('.jpg') || bare.endsWith('.jpeg')) return 'image/jpeg';
  if (bare.endsWith('.webp')) return 'image/webp';
  return 'image/png';
}

function decode(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.decoding = 'async';
  return new Promise((resolve, reject) => {
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`Failed to load ${url.slice(0, 64)}`));
    image.src = url;
  });
}

/** Where the editor stands over the frozen picture: its region and the viewport in CSS pixels, the picture's size in its own pixels. */
export interface BackgroundPlace {
  region: Rect;
  view: Size;
  picture: Size;
}

export interface QuickBackground {
  /** The picture to draw: the whole frozen picture, or the part handed over. */
  image: SourceImage | null;
  /** Where `image` lies in the viewport, in CSS pixels; null when it covers the whole viewport. */
  area: Rect | null;
  /** Every pixel of the region is in `image`, so exports show it whole. */
  isReady: boolean;
  /** Pixels are on their way: the handed part, or the whole picture being read. */
  loading: boolean;
}

/**
 * The frozen screenshot under the editor. With a place, the overlay's own pixels of the region
 * are taken (`handed`, asked at the release, or else asked here at once), so the editor is ready
 * as soon as they arrive; the whole picture is loaded only when those are missing or the region
 * leaves them. The whole picture is read from its file when there is one (the asset URL may not
 * be served to this window), else from the URL.
 */
export function useQuickBackground(url: string | null, path: string | null, place: BackgroundPlace | null = null, handed?: HandedAnswer): QuickBackground {
  // The selection at the mount: what the overlay hands over when nobody asked before.
  const [released] = useState(() => (handed === undefined && place ? place : null));
  const asked = useHandedPart(released?.region ?? null, released?.picture ?? null);
  const answer = handed !== undefined ? handed : released ? (asked ?? 'asking') : null;
  const [partLetGo, setPartLetGo] = useState(false);
  const part = !partLetGo && answer !== null && answer !== 'asking' ? answer : null;
  const covered = part !== null && place !== null && partCovers(part.part, place.region, place.view, place.picture);
  const [fullWanted, setFullWanted] = useState(false);
  const wantsFull = fullWanted || (answer !== 'asking' && !covered);
  if (wantsFull && !fullWanted) setFullWanted(true);
  const whole = useWholePicture(url, path, wantsFull);
  const full = whole.image;
  // The whole picture holds the part too; the part's canvas is let go.
  if (full !== null && part !== null) setPartLetGo(true);
  // The part's canvas gives its pixels back once nothing draws it any more.
  const partCanvas = part?.canvas ?? null;
  useEffect(() => (partCanvas ? () => releaseCanvas(partCanvas) : undefined), [partCanvas]);
  if (full) return { image: full, area: null, isReady: true, loading: false };
  const loading = answer === 'asking' || whole.loading;
  if (part && place) return { image: part.canvas, area: viewAreaOf(part.part, place.view, place.picture), isReady: covered, loading: !covered && loading };
  return { image: null, area: null, isReady: false, loading };
}

interface WholePicture {
  image: HTMLImageElement | null;
  /** Wanted, and neither in nor given up on. */
  loading: boolean;
}

function useWholePicture(url: string | null, path: string | null, wanted: boolean): WholePicture {
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  // The inputs whose load ended without a picture.
  const [failed, setFailed] = useState<{ url: string | null; path: string | null } | null>(null);

  useEffect(() => {
    if (!wanted) return;
    let current = true;
    let objectUrl: string | null = null;
    setImage(null);
    setFailed(null);

    const fromUrl = async (): Promise<HTMLImageElement | null> => {
      if (!url) return null;
      try {
        return await decode(url);
      } catch {
        return null;
      }
    };
    const fromFile = async (file: string): Promise<HTMLImageElement | null> => {
      let bytes: Uint8Array;
      try {
        bytes = await readFile(file);
        if (!(bytes instanceof Uint8Array) || bytes.length === 0) throw new Error(`No picture in ${file}`);
      } catch (error) {
        console.warn('Quick edit background file fallback failed:', error);
        return fromUrl();
      }
      if (!current) return null;
      objectUrl = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: imageTypeOfPath(file) }));
      try {
        return await decode(objectUrl);
      } catch {
        if (!url || url === objectUrl) return null;
        console.warn('Quick edit background object URL failed to load, trying preview URL.');
        return fromUrl();
      }
    };

    void (async () => {
      const loaded = path ? await fromFile(path) : await fromUrl();
      if (!current) return;
      if (loaded) setImage(loaded);
      else {
        if (path || url) console.error('Quick edit background image failed to load.');
        setFailed({ url, path });
      }
    })();

    return () => {
      current = false;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [url, path, wanted]);

  const gaveUp = failed !== null && failed.url === url && failed.path === path;
  return { image, loading: wanted && image === null && !gaveUp };
}
