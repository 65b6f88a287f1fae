// Pixel filters of blur and pixelate areas, in place on RGBA pixels. Both keep every pixel's own
// alpha and mix colours weighted by alpha, so where the area runs past the picture's edge the
// empty (transparent) pixels neither darken the result nor make the picture's pixels see-through.

export interface Pixels {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

/** Each block × block square from the top-left corner takes its pixels' mean colour; edge blocks are smaller. */
export function pixelate(pixels: Pixels, block: number): void {
  const { data, width, height } = pixels;
  const size = Math.max(1, Math.round(block));
  for (let top = 0; top < height; top += size) {
    const bottom = Math.min(top + size, height);
    for (let left = 0; left < width; left += size) {
      const right = Math.min(left + size, width);
      let a = 0;
      let r = 0;
      let g = 0;
      let b = 0;
      for (let y = top; y < bottom; y++) {
        for (let x = left; x < right; x++) {
          const i = (y * width + x) * 4;
          const alpha = data[i + 3] ?? 0;
          a += alpha;
          r += (data[i] ?? 0) * alpha;
          g += (data[i + 1] ?? 0) * alpha;
          b += (data[i + 2] ?? 0) * alpha;
        }
      }
      if (a === 0) continue;
      const mr = Math.round(r / a);
      const mg = Math.round(g / a);
      const mb = Math.round(b / a);
      for (let y = top; y < bottom; y++) {
        for (let x = left; x < right; x++) {
          const i = (y * width + x) * 4;
          data[i] = mr;
          data[i + 1] = mg;
          data[i + 2] = mb;
        }
      }
    }
  }
}

/**
 * Triangle-weighted sums over ±radius (weights radius + 1 − |offset|, the stack blur's kernel),
 * zero outside the line, in place on a line of `n` runs of `size` values from `start`, each value
 * summed with those at its place in the other runs: a trailing box sum of radius + 1, then a
 * leading one over it. The sums are of whole numbers, so they are exact. `box` holds at least
 * (n + radius) · size values.
 */
function triangleSums(values: Float64Array, start: number, n: number, size: number, radius: number, box: Float64Array): void {
  const span = n + radius;
  const window = radius + 1;
  for (let k = 0; k < size; k++) box[k] = values[start + k] as number;
  for (let j = 1; j < span; j++) {
    const at = j * size;
    const from = start + at;
    const leaving = start + (j - window) * size;
    for (let k = 0; k < size; k++) {
      let sum = box[at - size + k] as number;
      if (j < n) sum += values[from + k] as number;
      if (j >= window) sum -= values[leaving + k] as number;
      box[at + k] = sum;
    }
  }
  for (let k = 0; k < size; k++) {
    let sum = 0;
    for (let j = 0; j < window; j++) sum += box[j * size + k] as number;
    values[start + k] = sum;
  }
  for (let i = 1; i < n; i++) {
    const at = start + i * size;
    const entering = (i + radius) * size;
    const leaving = (i - 1) * size;
    for (let k = 0; k < size; k++) values[at + k] = (values[at - size + k] as number) + (box[entering + k] as number) - (box[leaving + k] as number);
  }
}

// Working numbers of the blurs of ordinary areas are kept between calls, as making them anew
// costs more than the blur; those of larger areas are let go.
const KEPT_SCRATCH = 1 << 20;
const scratch = [new Float64Array(0), new Float64Array(0)];
function scratchOf(slot: 0 | 1, length: number): Float64Array {
  if (length > KEPT_SCRATCH) return new Float64Array(length);
  if ((scratch[slot] as Float64Array).length < length) scratch[slot] = new Float64Array(length);
  return scratch[slot] as Float64Array;
}

/** Stack-blur-weighted blur of the given radius in pixels. */
export function blur(pixels: Pixels, radius: number): void {
  const { data, width, height } = pixels;
  const r = Math.max(0, Math.round(radius));
  if (r === 0 || width === 0 || height === 0) return;
  const count = width * height;
  // Premultiplied and interleaved: colour × alpha three times, then alpha.
  const planes = scratchOf(0, count * 4);
  for (let p = 0; p < count * 4; p += 4) {
    const alpha = data[p + 3] as number;
    planes[p] = (data[p] as number) * alpha;
    planes[p + 1] = (data[p + 1] as number) * alpha;
    planes[p + 2] = (data[p + 2] as number) * alpha;
    planes[p + 3] = alpha;
  }
  // Along each row pixel by pixel, then down the rows whole rows at a time.
  const box = scratchOf(1, Math.max((width + r) * 4, (height + r) * width * 4));
  for (let y = 0; y < height; y++) triangleSums(planes, y * width * 4, width, 4, r, box);
  triangleSums(planes, 0, height, width * 4, r, box);
  for (let p = 0; p < count * 4; p += 4) {
    const weight = planes[p + 3] as number;
    if (weight <= 0) continue;
    data[p] = Math.round((planes[p] as number) / weight);
    data[p + 1] = Math.round((planes[p + 1] as number) / weight);
    data[p + 2] = Math.round((planes[p + 2] as number) / weight);
  }
}
