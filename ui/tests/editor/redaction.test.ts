import { describe, expect, it } from 'vitest';
import { blur, pixelate, type Pixels } from '../../src/editor/redactionFilters.ts';
import { MAX_KEPT_COPIES, redactionCopy } from '../../src/editor/redactionCache.ts';
import { redactionSampling, turnedBoxOverlaps } from '../../src/editor/redactionSampling.ts';

/** A picture of one row of opaque grey values (or transparent where null). */
function row(values: (number | null)[]): Pixels {
  const data = new Uint8ClampedArray(values.length * 4);
  values.forEach((v, i) => data.set(v === null ? [0, 0, 0, 0] : [v, v, v, 255], i * 4));
  return { data, width: values.length, height: 1 };
}
const greys = (pixels: Pixels) => Array.from({ length: pixels.width * pixels.height }, (_, i) => ((pixels.data[i * 4 + 3] ?? 0) === 0 ? null : pixels.data[i * 4]));

describe('pixelate', () => {
  it('replaces each block from the top-left corner by its mean; edge blocks are smaller', () => {
    const pixels = row([0, 10, 20, 30, 40]);
    pixelate(pixels, 2);
    expect(greys(pixels)).toEqual([5, 5, 25, 25, 40]);
  });

  it('averages whole squares', () => {
    const data = new Uint8ClampedArray([0, 0, 0, 255, 100, 100, 100, 255, 20, 20, 20, 255, 40, 40, 40, 255]);
    const pixels = { data, width: 2, height: 2 };
    pixelate(pixels, 2);
    expect(greys(pixels)).toEqual([40, 40, 40, 40]);
  });

  // Empty pixels past the picture's edge must not turn its pixels see-through or darker.
  it('keeps picture pixels opaque and their colour where a block runs off the picture', () => {
    const pixels = row([90, null, null, 30]);
    pixelate(pixels, 4);
    expect(greys(pixels)).toEqual([60, null, null, 60]);
    expect([pixels.data[3], pixels.data[15]]).toEqual([255, 255]);
  });
});

describe('blur', () => {
  it('weighs neighbours by the stack blur triangle', () => {
    const pixels = row([0, 0, 0, 0, 90, 0, 0, 0, 0]);
    blur(pixels, 2);
    // Weights 1 2 3 2 1 of 9.
    expect(greys(pixels)).toEqual([0, 0, 10, 20, 30, 20, 10, 0, 0]);
  });

  it('leaves an even picture as it is, up to its edges', () => {
    const pixels = row([70, 70, 70, 70]);
    blur(pixels, 3);
    expect(greys(pixels)).toEqual([70, 70, 70, 70]);
  });

  it('keeps picture pixels opaque and undarkened beside empty pixels', () => {
    const pixels = row([80, 80, null, null]);
    blur(pixels, 2);
    expect(greys(pixels)).toEqual([80, 80, null, null]);
    expect([pixels.data[3], pixels.data[7]]).toEqual([255, 255]);
  });

  // Rows and columns both: each output pixel against the kernel summed out in full.
  it('mixes a two-dimensional picture as the full triangle kernel does', () => {
    const width = 7;
    const height = 5;
    const radius = 2;
    const data = new Uint8ClampedArray(width * height * 4).map((_, i) => (i % 4 === 3 ? [255, 0, 128, 255, 37][(i >> 2) % 5] ?? 255 : (i * 53) % 256));
    const pixels = { data: data.slice(), width, height };
    blur(pixels, radius);
    const weight = (d: number) => Math.max(0, radius + 1 - Math.abs(d));
    const expected = data.slice();
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const sums = [0, 0, 0, 0];
        for (let v = 0; v < height; v++) {
          for (let u = 0; u < width; u++) {
            const w = weight(u - x) * weight(v - y);
            const at = (v * width + u) * 4;
            const alpha = data[at + 3] ?? 0;
            for (let c = 0; c < 3; c++) sums[c] = (sums[c] ?? 0) + w * (data[at + c] ?? 0) * alpha;
            sums[3] = (sums[3] ?? 0) + w * alpha;
          }
        }
        const at = (y * width + x) * 4;
        if ((sums[3] ?? 0) > 0) for (let c = 0; c < 3; c++) expected[at + c] = Math.round((sums[c] ?? 0) / (sums[3] ?? 1));
      }
    }
    expect(Array.from(pixels.data)).toEqual(Array.from(expected));
  });
});

/** Where a copy pixel's centre comes from in the picture. */
function source(sampling: NonNullable<ReturnType<typeof redactionSampling>>, cx: number, cy: number) {
  const [a, b, c, d, e, f] = sampling.transform;
  // Invert the picture → copy transform.
  const det = a * d - b * c;
  const x = cx - e;
  const y = cy - f;
  return { x: Math.round(((d * x - c * y) / det) * 1e9) / 1e9, y: Math.round(((-b * x + a * y) / det) * 1e9) / 1e9 };
}

describe('which picture pixels an area copies', () => {
  const picture = { width: 300, height: 200 };
  const rect = { x: 0, y: 0, width: 300, height: 200 };

  it('copies the pixels under an unturned box at picture resolution', () => {
    const sampling = redactionSampling({ x: 10, y: 20, width: 30, height: 40 }, 0, rect, picture, 0);
    expect(sampling).toMatchObject({ width: 30, height: 40, crop: { x: 0, y: 0, width: 30, height: 40 }, scale: 1 });
    expect(source(sampling!, 0, 0)).toEqual({ x: 10, y: 20 });
    expect(source(sampling!, 30, 40)).toEqual({ x: 40, y: 60 });
  });

  it('counts picture pixels, not stage units, when the picture is shown smaller', () => {
    const sampling = redactionSampling({ x: 100, y: 100, width: 100, height: 100 }, 0, { x: 0, y: 0, width: 500, height: 400 }, { width: 1000, height: 800 }, 0);
    expect(sampling).toMatchObject({ width: 200, height: 200, crop: { width: 200, height: 200 } });
    expect(source(sampling!, 0, 0)).toEqual({ x: 200, y: 200 });
  });

  // The copy follows the turned outline, so a turned area hides what lies under it.
  it('copies the pixels under a turned box', () => {
    const sampling = redactionSampling({ x: 150, y: 190, width: 100, height: 60 }, -90, rect, picture, 0);
    expect(sampling).toMatchObject({ width: 100, height: 60 });
    // Along the box's top edge the copy walks up the picture, along its left edge to the right.
    expect(source(sampling!, 100, 0)).toEqual({ x: 150, y: 90 });
    expect(source(sampling!, 0, 60)).toEqual({ x: 210, y: 190 });
  });

  it('reads a margin around the box for the blur', () => {
    const sampling = redactionSampling({ x: 10, y: 20, width: 30, height: 40 }, 0, rect, picture, 28);
    expect(sampling).toMatchObject({ width: 86, height: 96, crop: { x: 28, y: 28, width: 30, height: 40 } });
    expect(source(sampling!, 28, 28)).toEqual({ x: 10, y: 20 });
  });

  it.each([
    ['no picture', { x: 0, y: 0, width: 10, height: 10 }, 0, rect, null],
    ['no place for the picture', { x: 0, y: 0, width: 10, height: 10 }, 0, null, picture],
    ['a box without area', { x: 0, y: 0, width: 0, height: 10 }, 0, rect, picture],
    ['a box wholly off the picture', { x: 300, y: 0, width: 10, height: 10 }, 0, rect, picture],
    ['a box turned off the picture', { x: -1, y: -1, width: 40, height: 20 }, 180, rect, picture],
  ])('nothing to copy with %s', (_name, box, rotation, place, image) => {
    expect(redactionSampling(box, rotation, place, image, 0)).toBeNull();
  });

  it('a box turned over the picture overlaps it, though its unturned box does not', () => {
    const box = { x: 150, y: 200, width: 100, height: 60 };
    expect(turnedBoxOverlaps(box, 0, rect)).toBe(false);
    expect(turnedBoxOverlaps(box, -90, rect)).toBe(true);
  });

  it.each([
    ['too wide', { x: 0, y: 0, width: 20000, height: 100 }, 1 << 25, 8192 / 20000],
    ['too many pixels', { x: 0, y: 0, width: 4096, height: 4096 }, 1 << 22, 0.5],
  ])('an area %s is copied at a lower resolution, its filter scaled alike', (_name, box, maxArea, scale) => {
    const sampling = redactionSampling(box, 0, rect, picture, 0, maxArea);
    expect(sampling?.scale).toBeCloseTo(scale, 12);
    expect(sampling?.width).toBe(Math.ceil(box.width * scale));
  });
});

describe('kept copies of filtered areas', () => {
  const picture = { width: 300, height: 200 };
  const rect = { x: 0, y: 0, width: 300, height: 200 };
  const sampling = (x: number, rotation = 0) => redactionSampling({ x, y: 20, width: 30, height: 40 }, rotation, rect, picture, 0)!;
  const counting = () => {
    const made: string[] = [];
    const render = (_image: unknown, s: { width: number; height: number }, mode: string, strength: number) => {
      made.push(`${mode} ${strength}`);
      return { width: s.width, height: s.height } as HTMLCanvasElement;
    };
    return { made, render };
  };

  it('gives the copy made before for the same area of the same picture', () => {
    const image = {} as HTMLCanvasElement;
    const { made, render } = counting();
    const first = redactionCopy(image, sampling(10), 'blur', 28, render);
    expect(redactionCopy(image, sampling(10), 'blur', 28, render)).toBe(first);
    expect(made).toHaveLength(1);
  });

  // A copy given for anything else would show another place's pixels, or unfiltered ones.
  it.each([
    ['another picture', {}, sampling(10), 'blur', 28],
    ['another place', undefined, sampling(11), 'blur', 28],
    ['another turn', undefined, sampling(10, 30), 'blur', 28],
    ['another filter', undefined, sampling(10), 'pixelate', 28],
    ['another strength', undefined, sampling(10), 'blur', 12],
  ] as const)('makes a new copy for %s', (_name, otherImage, other, mode, strength) => {
    const image = {} as HTMLCanvasElement;
    const { made, render } = counting();
    const first = redactionCopy(image, sampling(10), 'blur', 28, render);
    const second = redactionCopy((otherImage ?? image) as HTMLCanvasElement, other, mode, strength, render);
    expect(second).not.toBe(first);
    expect(made).toHaveLength(2);
  });

  it('lets the oldest used copies go past the limit, and tries a failed copy again', () => {
    const image = {} as HTMLCanvasElement;
    const { made, render } = counting();
    for (let x = 0; x <= MAX_KEPT_COPIES; x++) redactionCopy(image, sampling(x), 'blur', 28, render);
    redactionCopy(image, sampling(MAX_KEPT_COPIES), 'blur', 28, render);
    redactionCopy(image, sampling(0), 'blur', 28, render);
    expect(made).toHaveLength(MAX_KEPT_COPIES + 2);
    const failing = () => null;
    expect(redactionCopy(image, sampling(200), 'blur', 28, failing)).toBeNull();
    redactionCopy(image, sampling(200), 'blur', 28, render);
    expect(made).toHaveLength(MAX_KEPT_COPIES + 3);
  });
});
