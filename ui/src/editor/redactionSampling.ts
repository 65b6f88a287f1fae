// Which picture pixels a blur or pixelate area covers. The area is sampled in its own (rotated)
// frame, so a turned area filters exactly the pixels under its turned outline, and in picture
// pixels, so the filter looks the same at every zoom and export pixel ratio.
import { rotateVector, type Box } from './annotationGeometry.ts';

export interface PictureRect extends Box {}

export interface RedactionSampling {
  /** The off-screen copy's size in pixels. */
  width: number;
  height: number;
  /** Canvas transform (a, b, c, d, e, f) that draws the picture into the copy. */
  transform: [number, number, number, number, number, number];
  /** The part of the copy that lies under the box (the rest is margin the blur reads). */
  crop: Box;
  /** Copy pixels per picture pixel: 1 unless the area is too large to copy at full size. */
  scale: number;
}

/** Longest side of an off-screen copy; larger areas are copied at a lower resolution. */
export const MAX_COPY_SIDE = 8192;

function corners(box: Box, rotation: number): { x: number; y: number }[] {
  return [
    [0, 0],
    [box.width, 0],
    [box.width, box.height],
    [0, box.height],
  ].map(([u = 0, v = 0]) => {
    const turned = rotateVector(u, v, rotation);
    return { x: box.x + turned.x, y: box.y + turned.y };
  });
}

/** Whether the box, turned about its top-left corner, shares area with the rectangle. */
export function turnedBoxOverlaps(box: Box, rotation: number, rect: Box): boolean {
  const polygon = corners(box, rotation);
  const rectCorners = corners(rect, 0);
  const rad = (rotation * Math.PI) / 180;
  const axes = [
    { x: 1, y: 0 },
    { x: 0, y: 1 },
    { x: Math.cos(rad), y: Math.sin(rad) },
    { x: -Math.sin(rad), y: Math.cos(rad) },
  ];
  return axes.every((axis) => {
    const project = (p: { x: number; y: number }) => p.x * axis.x + p.y * axis.y;
    const a = polygon.map(project);
    const b = rectCorners.map(project);
    // Touching edges share no area.
    return Math.min(...a) < Math.max(...b) && Math.min(...b) < Math.max(...a);
  });
}

/**
 * How to copy the picture under a box turned by `rotation` degrees about its top-left corner, with
 * `margin` picture pixels around it; null when there is nothing to copy (no picture, no place for
 * it, or the box lies wholly off it).
 */
export function redactionSampling(
  box: Box,
  rotation: number,
  rect: Box | null | undefined,
  picture: { width: number; height: number } | null | undefined,
  margin: number,
): RedactionSampling | null {
  if (!rect || !picture || !(rect.width > 0) || !(rect.height > 0) || !(picture.width > 0) || !(picture.height > 0)) return null;
  if (!(box.width > 0) || !(box.height > 0) || !turnedBoxOverlaps(box, rotation, rect)) return null;
  // Picture pixels per stage unit on each axis.
  const kx = picture.width / rect.width;
  const ky = picture.height / rect.height;
  const fullWidth = box.width * kx + 2 * margin;
  const fullHeight = box.height * ky + 2 * margin;
  const scale = Math.min(1, MAX_COPY_SIDE / Math.max(fullWidth, fullHeight));
  const m = margin * scale;
  // Copy pixel c maps to the picture at P = K·(B − R) + L·(c / scale − margin), L = K·Rot·K⁻¹.
  const rad = (rotation * Math.PI) / 180;
  const cos = Math.cos(rad);
  const sin = Math.sin(rad);
  const l = { a: cos, b: -sin * (kx / ky), c: sin * (ky / kx), d: cos }; // rows (a b; c d)
  const offset = { x: kx * (box.x - rect.x) - (l.a * margin + l.b * margin), y: ky * (box.y - rect.y) - (l.c * margin + l.d * margin) };
  // Inverse: c = scale · (L⁻¹ (P − offset)); det L = 1.
  const inv = { a: l.d, b: -l.b, c: -l.c, d: l.a };
  const a = scale * inv.a;
  const c = scale * inv.b;
  const b = scale * inv.c;
  const d = scale * inv.d;
  const e = -(a * offset.x + c * offset.y);
  const f = -(b * offset.x + d * offset.y);
  return {
    width: Math.max(1, Math.ceil(fullWidth * scale)),
    height: Math.max(1, Math.ceil(fullHeight * scale)),
    transform: [a, b, c, d, e, f],
    crop: { x: m, y: m, width: box.width * kx * scale, height: box.height * ky * scale },
    scale,
  };
}
