import { useLayoutEffect, useRef } from 'react';

export interface FrozenPictureProps {
  /** The decoded picture, at the monitor's size in pixels. */
  image: CanvasImageSource & { readonly naturalWidth: number; readonly naturalHeight: number };
}

/**
 * The frozen picture, drawn once into a canvas of its own and stretched over the viewport. A CSS
 * background of a large picture may be painted a frame or more after the rest of the page, while
 * its decoding runs elsewhere, and its decoded pixels may be let go and decoded again at a later
 * repaint; either way a frame would show the page's dim over nothing. A canvas holds its pixels,
 * and they are in it before the frame that shows it.
 */
export function FrozenPicture({ image }: FrozenPictureProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    canvas.current?.getContext('2d')?.drawImage(image, 0, 0);
  }, [image]);
  return (
    <canvas
      ref={canvas}
      data-testid="overlay-picture"
      width={image.naturalWidth}
      height={image.naturalHeight}
      style={{ position: 'fixed', top: 0, left: 0, width: '100%', height: '100%', display: 'block', pointerEvents: 'none' }}
    />
  );
}
