import { patchAnnotation, translateAnnotation } from '../shared/annotation/annotations.ts';
import type { Annotation, AnnotationPatch } from '../shared/annotation/types.ts';

/** The quick editor's annotations; undo takes the last one off, redo puts it back. */
export interface AnnotationHistory {
  /** Drawing order. */
  annotations: readonly Annotation[];
  /** Most recently undone first. */
  redo: readonly Annotation[];
  selectedId: string | null;
}

export const EMPTY_HISTORY: AnnotationHistory = { annotations: [], redo: [], selectedId: null };

/** Adds and selects; a new drawing ends what redo could bring back. */
export const addAnnotation = (h: AnnotationHistory, annotation: Annotation): AnnotationHistory => ({
  annotations: [...h.annotations, annotation],
  redo: [],
  selectedId: annotation.id,
});

export const changeAnnotation = (h: AnnotationHistory, id: string, patch: AnnotationPatch): AnnotationHistory => ({
  ...h,
  annotations: h.annotations.map((a) => (a.id === id ? patchAnnotation(a, patch) : a)),
  redo: [],
});

export const deleteAnnotation = (h: AnnotationHistory, id: string): AnnotationHistory => ({
  annotations: h.annotations.filter((a) => a.id !== id),
  redo: [],
  selectedId: h.selectedId === id ? null : h.selectedId,
});

export const selectAnnotation = (h: AnnotationHistory, id: string | null): AnnotationHistory =>
  h.selectedId === id ? h : { ...h, selectedId: id };

/** Takes off the last annotation, whatever was changed last. */
export function undo(h: AnnotationHistory): AnnotationHistory {
  const last = h.annotations[h.annotations.length - 1];
  if (!last) return h;
  return { annotations: h.annotations.slice(0, -1), redo: [last, ...h.redo], selectedId: h.selectedId === last.id ? null : h.selectedId };
}

export function redo(h: AnnotationHistory): AnnotationHistory {
  const [first, ...rest] = h.redo;
  if (!first) return h;
  return { ...h, annotations: [...h.annotations, first], redo: rest };
}

/** Every annotation, the undone ones included, moved so that it stays over the same screen pixels. */
export function shiftHistory(h: AnnotationHistory, dx: number, dy: number): AnnotationHistory {
  if (dx === 0 && dy === 0) return h;
  const move = (a: Annotation) => translateAnnotation(a, dx, dy);
  return { ...h, annotations: h.annotations.map(move), redo: h.redo.map(move) };
}
