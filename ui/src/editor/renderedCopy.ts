import type { Annotation } from '../shared/annotation/types.ts';

/** The picture the edit synchronisation last rendered for the clipboard, and what it shows. */
interface RenderedCopy {
  screenshotId: string;
  annotations: readonly Annotation[];
  bytes: Uint8Array;
}

// One only: the active screenshot's latest rendering.
let last: RenderedCopy | null = null;

/** Keeps the encoded picture of `screenshotId` drawn with exactly this annotation list. */
export function rememberRenderedCopy(screenshotId: string, annotations: readonly Annotation[], bytes: Uint8Array): void {
  last = { screenshotId, annotations, bytes };
}

/**
 * The bytes rendered for this screenshot with this very list (the store makes a new list on every
 * edit), so a copy after the edit's own copy offers them without encoding again; else null.
 */
export function renderedCopyOf(screenshotId: string, annotations: readonly Annotation[]): Uint8Array | null {
  return last && last.screenshotId === screenshotId && last.annotations === annotations ? last.bytes : null;
}

export function forgetRenderedCopy(): void {
  last = null;
}
