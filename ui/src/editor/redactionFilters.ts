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
 * Triangle-weighted running sum over ±radius (weights radius + 1 − |offset|, the stack blur's
 * kernel), zero outside the line: two box sums of radius + 1, one trailing and one leading.
 */
function triangleSums(line: Float64Array, radius: number, out: Float64Array): void {
  const n = line.length;
  const prefix = new Float64Array(n + 1);
  for (let k = 0; k < n; k++) prefix[k + 1] = (prefix[k] ?? 0) + (line[k] ?? 0);
  const span = n + radius;
  const trailing = new Float64Array(span + 1);
  for (let j = 0; j < span; j++) {
    const from = Math.max(0, j - radius);
    const to = Math.min(n - 1, j);
    trailing[j + 1] = (trailing[j] ?? 0) + (to >= from ? (prefix[to + 1] ?? 0) - (prefix[from] ?? 0) : 0);
  }
  for (let i = 0; i < n; i++) out[i] = (trailing[i + radius + 1] ?? 0) - (trailing[i] ?? 0);
}

/** Stack-blur-weighted blur of the given radius in pixels. */
export function blur(pixels: Pixels, radius: number): void {
  const { data, width, height } = pixels;
  const r = Math.max(0, Math.round(radius));
  if (r === 0 || width === 0 || height === 0) return;
  const count = width * height;
  // Premultiplied planes: colour × alpha, and alpha.
  const planes = [0, 1, 2, 3].map(() => new Float64Array(count));
  for (let p = 0; p < count; p++) {
    const alpha = data[p * 4 + 3] ?? 0;
    for (let c = 0; c < 3; c++) (planes[c] as Float64Array)[p] = (data[p * 4 + c] ?? 0) * alpha;
    (planes[3] as Float64Array)[p] = alpha;
  }
  const row = new Float64Array(width);
  const rowOut = new Float64Array(width);
  const column = new Float64Array(height);
  const columnOut = new Float64Array(height);
  for (const plane of planes) {
    for (let y = 0; y < height; y++) {
      row.set(plane.subarray(y * width, (y + 1) * width));
      triangleSums(row, r, rowOut);
      plane.set(rowOut, y * width);
    }
    for (let x = 0; x < width; x++) {
      for (let y = 0; y < height; y++) column[y] = plane[y * width + x] ?? 0;
      triangleSums(column, r, columnOut);
      for (let y = 0; y < height; y++) plane[y * width + x] = columnOut[y] ?? 0;
    }
  }
  for (let p = 0; p < count; p++) {
    const weight = (planes[3] as Float64Array)[p] ?? 0;
    if (weight <= 0) continue;
    for (let c = 0; c < 3; c++) data[p * 4 + c] = Math.round(((planes[c] as Float64Array)[p] ?? 0) / weight);
  }
}
