import type { Size } from '../shared/annotation/types.ts';

/** The natural size of the picture at a URL, learnt by decoding it. */
export function decodePictureSize(url: string): Promise<Size> {
  return new Promise((resolve, reject) => {
    const picture = new window.Image();
    picture.onload = () => resolve({ width: picture.naturalWidth, height: picture.naturalHeight });
    picture.onerror = () => reject(new Error(`Failed to decode persisted screenshot: ${url}`));
    picture.src = url;
  });
}
