import { useEffect, useState } from 'react';
import { afterFirstPaint } from '../shared/afterFirstPaint.ts';
import { invoke } from '../bridge/index.ts';
import type { OverlayBackground } from './overlayBackground.ts';
import { overlaySessionArgs } from './overlaySession.ts';

/** A decoded picture, ready to be drawn. */
export type DecodedPicture = CanvasImageSource & { readonly naturalWidth: number; readonly naturalHeight: number };

export interface PagePictureDeps {
  /** The picture at `url`, once decoded and at hand for the next frame. */
  decode(url: string): Promise<DecodedPicture>;
  afterPaint(task: () => void): () => void;
  report(args: { sessionId: number }): Promise<unknown>;
}

const decodeImage = async (url: string) => {
  const image = new Image();
  image.src = url;
  await image.decode();
  return image;
};

const defaults: PagePictureDeps = {
  decode: decodeImage,
  afterPaint: afterFirstPaint,
  report: (args) => invoke('overlay_picture_drawn', args),
};

export interface PagePicture {
  /** The page draws the frozen picture, and its dim, itself. */
  draws: boolean;
  /** The decoded picture to draw, for a picture its window shows too; else the page draws the URL. */
  image: DecodedPicture | null;
}

/**
 * Whether the page draws the frozen picture, and its dim, itself. A picture its window shows too,
 * from the window's first frame on, is drawn once decoded, so no frame shows the page's dim over
 * the window's dimmed copy; once painted, the back end is told, and the window stops drawing its
 * copy beneath the page: each frame then costs one picture, not two. A picture that does not
 * decode is left to the window.
 */
export function usePagePicture(background: OverlayBackground, deps: PagePictureDeps = defaults): PagePicture {
  const { url, native } = background;
  const [decoded, setDecoded] = useState<{ url: string; image: DecodedPicture } | null>(null);
  const image = native && decoded !== null && decoded.url === url ? decoded.image : null;
  const draws = url !== null && (!native || image !== null);

  useEffect(() => {
    if (url === null || !native) return;
    let live = true;
    deps.decode(url).then(
      (image) => {
        if (live) setDecoded({ url, image });
      },
      // Nothing is lost: the window goes on showing its own copy.
      (error: unknown) => console.warn('The overlay picture did not decode:', error),
    );
    return () => {
      live = false;
    };
  }, [url, native, deps]);

  useEffect(() => {
    if (!draws || !native) return;
    return deps.afterPaint(() => {
      const { sessionId } = overlaySessionArgs();
      if (sessionId === undefined) return;
      deps.report({ sessionId }).catch((error: unknown) => console.error('Failed to report the overlay picture drawn:', error));
    });
  }, [draws, native, url, deps]);

  return { draws, image };
}
