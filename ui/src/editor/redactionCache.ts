// Filtered copies of blur and pixelate areas, kept per picture, so an area drawn again (selected
// or let go, which moves it to another layer, or its screenshot opened again) is not filtered anew.
import { renderRedaction, type SourceImage } from './redactionBitmap.ts';
import type { RedactionSampling } from './redactionSampling.ts';

type Render = typeof renderRedaction;

/** Most copies kept per picture, and most pixels in all of them; the oldest used go first. */
export const MAX_KEPT_COPIES = 64;
export const MAX_KEPT_PIXELS = 1 << 24;

// Weakly held: a picture that is gone takes its copies with it.
const kept = new WeakMap<SourceImage, Map<string, HTMLCanvasElement>>();

function keyOf(sampling: RedactionSampling, mode: 'blur' | 'pixelate', strength: number): string {
  return [mode, strength, sampling.width, sampling.height, sampling.scale, ...sampling.transform].join(' ');
}

/** The filtered copy of the picture under an area, as `renderRedaction` makes it, from the kept ones where it was made before. */
export function redactionCopy(
  image: SourceImage,
  sampling: RedactionSampling,
  mode: 'blur' | 'pixelate',
  strength: number,
  render: Render = renderRedaction,
): HTMLCanvasElement | null {
  let copies = kept.get(image);
  if (!copies) {
    copies = new Map();
    kept.set(image, copies);
  }
  const key = keyOf(sampling, mode, strength);
  const found = copies.get(key);
  if (found) {
    copies.delete(key);
    copies.set(key, found);
    return found;
  }
  // A copy that could not be made is tried again next time.
  const canvas = render(image, sampling, mode, strength);
  if (!canvas) return null;
  copies.set(key, canvas);
  let pixels = 0;
  for (const copy of copies.values()) pixels += copy.width * copy.height;
  for (const [oldest, copy] of copies) {
    if (copies.size <= 1 || (copies.size <= MAX_KEPT_COPIES && pixels <= MAX_KEPT_PIXELS)) break;
    copies.delete(oldest);
    pixels -= copy.width * copy.height;
  }
  return canvas;
}
