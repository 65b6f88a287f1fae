import { cloneAnnotation } from '../shared/annotation/annotations.ts';
import { nextFreeFileName } from '../editor/exportFileName.ts';

// The dated names are the main editor's.
export { makeExportFileName } from '../editor/exportFileName.ts';
import type { Annotation } from '../shared/annotation/types.ts';
import type { Rect } from '../overlay/overlayGeometry.ts';

export const CAPTURED_EVENT = 'native-screenshot-captured';

/** The quick editor's hand-off: the clean picture, its size in CSS pixels and annotations in that unit. */
export interface QuickAnnotatePayload {
  data: string;
  width: number;
  height: number;
  annotations: Annotation[];
  annotationCoordinateSpace: 'image-local';
  skipInitialClipboardCopy: true;
  suppressMainWindowRestore: boolean;
  /** The record of the capture the back end keeps in the library's intake, when it kept it. */
  intake?: unknown;
  /** The first thumbnail, annotations drawn, as a data URL; the library's form of it when the page could make that. */
  thumbnailDataUrl?: string;
}

export function quickAnnotatePayload(data: string, region: Rect, annotations: readonly Annotation[], stayInBackground: boolean): QuickAnnotatePayload {
  return {
    data,
    width: Math.max(1, Math.round(region.width)),
    height: Math.max(1, Math.round(region.height)),
    annotations: annotations.map(cloneAnnotation),
    annotationCoordinateSpace: 'image-local',
    // The editor has put the annotated picture there already.
    skipInitialClipboardCopy: true,
    suppressMainWindowRestore: stayInBackground,
  };
}

/**
 * The hand-off kept in the library's intake before the clipboard or the main page sees it, so its
 * entry, annotations and all, outlives a program that ends before the page has written it; the
 * payload then names the record. A keep that fails is told, and the hand-off goes on as before.
 */
export async function keptHandOff(payload: QuickAnnotatePayload, keep: (payload: QuickAnnotatePayload) => Promise<unknown>): Promise<QuickAnnotatePayload> {
  try {
    return { ...payload, intake: await keep(payload) };
  } catch (error) {
    console.warn('The quick editor capture is not kept before the main page takes it:', error);
    return payload;
  }
}

export type SaveDestination = 'downloads' | 'saveAs';
export type SaveResult = { status: 'saved'; path: string } | { status: 'cancelled' };

export interface SaveIo {
  getDownloadPath(fileName: string): Promise<string>;
  /** null when the user dismisses the dialog. */
  chooseSavePath(fileName: string): Promise<string | null>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
}

export async function saveExportedImage({ bytes, fileName, destination, io }: { bytes: Uint8Array; fileName: string; destination: SaveDestination; io: SaveIo }): Promise<SaveResult> {
  const path = destination === 'saveAs' ? await io.chooseSavePath(fileName) : await io.getDownloadPath(fileName);
  if (!path) return { status: 'cancelled' };
  await io.writeFile(path, bytes);
  return { status: 'saved', path };
}

export interface FolderIo {
  join(folder: string, fileName: string): Promise<string>;
  exists(path: string): Promise<boolean>;
}

/** The path in the folder under the name, or the next free one ("name-2.png", …): no file is written over. */
export async function freePathIn(folder: string, fileName: string, io: FolderIo): Promise<string> {
  return io.join(folder, await nextFreeFileName(fileName, async (candidate) => io.exists(await io.join(folder, candidate))));
}

/** The message of a failure, or "unknown error" for one that is no error object. */
export const failureMessage = (error: unknown): string => (error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : 'unknown error');
