import type { Annotation, AnnotationPatch } from './types.ts';

/** A copy of the record with its own `points` and `dash` lists. */
export function cloneAnnotation(annotation: Annotation): Annotation {
  const copy: Annotation = { ...annotation };
  if (annotation.points) copy.points = [...annotation.points];
  if (annotation.dash) copy.dash = [...annotation.dash];
  return copy;
}

/** Copies of every record; undefined for a missing or empty list. */
export function cloneAnnotations(list: readonly Annotation[] | null | undefined): Annotation[] | undefined {
  if (!list || list.length === 0) return undefined;
  return list.map(cloneAnnotation);
}

/** The record moved by (dx, dy): only positional fields change. */
export function translateAnnotation(annotation: Annotation, dx: number, dy: number): Annotation {
  if (dx === 0 && dy === 0) return annotation;
  const moved: Annotation = { ...annotation, x: annotation.x + dx, y: annotation.y + dy };
  if (annotation.startX !== undefined) moved.startX = annotation.startX + dx;
  if (annotation.startY !== undefined) moved.startY = annotation.startY + dy;
  if (annotation.tailX !== undefined) moved.tailX = annotation.tailX + dx;
  if (annotation.tailY !== undefined) moved.tailY = annotation.tailY + dy;
  if (annotation.points) moved.points = annotation.points.map((value, i) => value + (i % 2 === 0 ? dx : dy));
  return moved;
}

/** The record overlaid with the patch; fields the patch gives as undefined are removed. */
export function patchAnnotation(annotation: Annotation, patch: AnnotationPatch): Annotation {
  const merged: Record<string, unknown> = { ...annotation, ...patch };
  for (const key of Object.keys(patch)) {
    if (merged[key] === undefined) delete merged[key];
  }
  return merged as unknown as Annotation;
}

/** The number the next step marker gets: one past the highest placed. */
export function nextStepNumber(annotations: readonly Annotation[]): number {
  let highest = 0;
  for (const annotation of annotations) {
    const n = annotation.stepNumber;
    // Only real step numbers count; a corrupted stored value must not make the counter NaN.
    if (annotation.type === 'step' && typeof n === 'number' && Number.isFinite(n) && n > highest) highest = n;
  }
  return highest + 1;
}

/** Whether the first and last point of a flat list lie at least 10 apart. */
export function hasMinimumSpan(points: readonly number[] | undefined): boolean {
  if (!points || points.length < 4) return false;
  const [x0 = 0, y0 = 0] = points;
  const x1 = points[points.length - 2] ?? 0;
  const y1 = points[points.length - 1] ?? 0;
  return Math.hypot(x1 - x0, y1 - y0) >= 10;
}

export function composeFontStyle(isBold: boolean, isItalic: boolean): string {
  if (isBold && isItalic) return 'bold italic';
  if (isBold) return 'bold';
  if (isItalic) return 'italic';
  return 'normal';
}
