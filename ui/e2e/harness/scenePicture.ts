// The test picture of the scene harness, computed the same way in the page and in the tests.

export type PictureKind = 'white' | 'pattern';

/** RGBA of one picture pixel: every pixel of the pattern differs from its neighbours. */
export function picturePixel(kind: PictureKind, x: number, y: number): [number, number, number, number] {
  if (kind === 'white') return [255, 255, 255, 255];
  return [(x * 3) % 256, (y * 5) % 256, (x + y) % 2 === 0 ? 255 : 0, 255];
}

export function pictureCanvas(kind: PictureKind, width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2-D canvas');
  const pixels = context.createImageData(width, height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) pixels.data.set(picturePixel(kind, x, y), (y * width + x) * 4);
  }
  context.putImageData(pixels, 0, 0);
  return canvas;
}
