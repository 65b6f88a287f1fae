import { useEffect, useState } from 'react';
import { readFile } from '../bridge/index.ts';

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

/**
 * The frozen screenshot under the editor, decoded: read from its file when there is one (the
 * asset URL may not be served to this window), else from the URL; null until then, or for good
 * when neither loads.
 */
export function useQuickBackground(url: string | null, path: string | null): HTMLImageElement | null {
  const [image, setImage] = useState<HTMLImageElement | null>(null);

  useEffect(() => {
    let current = true;
    let objectUrl: string | null = null;
    setImage(null);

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
      if (!path && !url) return;
      const loaded = path ? await fromFile(path) : await fromUrl();
      if (!current) return;
      if (loaded) setImage(loaded);
      else console.error('Quick edit background image failed to load.');
    })();

    return () => {
      current = false;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [url, path]);

  return image;
}
