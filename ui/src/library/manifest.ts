import type { FilePiece } from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import type { Annotation } from '../shared/annotation/types.ts';
import { imageRelativePath, isSafeScreenshotId } from './libraryPaths.ts';

/** One screenshot as the manifest keeps it, keys in file order. */
export interface ManifestEntry {
  id: string;
  name: string;
  timestamp: number;
  width: number;
  height: number;
  captureMode?: string;
  capturePlatform?: string;
  annotations: Annotation[];
  thumbnailDataUrl?: string;
  imageRelativePath: string;
  /** Written when the picture file was gone at the write; the entry is kept for when it is back. */
  missingPicture?: true;
}

export function manifestEntry(screenshot: Screenshot): ManifestEntry {
  const { id, name, timestamp, width, height, captureMode, capturePlatform, annotations, thumbnailDataUrl } = screenshot;
  return {
    id,
    name,
    timestamp,
    width,
    height,
    ...(captureMode !== undefined && { captureMode }),
    ...(capturePlatform !== undefined && { capturePlatform }),
    annotations: annotations ?? [],
    // Object URLs die with the page; only data URLs are worth keeping.
    ...(thumbnailDataUrl?.startsWith('data:') && { thumbnailDataUrl }),
    imageRelativePath: imageRelativePath(id),
  };
}

/**
 * The manifest's text. `deleted` names screenshots that were deleted while their pictures may still
 * be in the folder; a load does not take those pictures back. It is left out while empty, and a
 * reader that knows only `screenshots` reads the rest as before.
 */
export function serializeManifest(entries: readonly ManifestEntry[], deleted: readonly string[] = []): string {
  return manifestText(entries.map(manifestEntryText), deleted);
}

/** One entry's text as it stands in the manifest's list, indented to its place there. */
export function manifestEntryText(entry: ManifestEntry): string {
  // Text values hold no line breaks (JSON escapes them), so every break is the layout's own.
  return `    ${JSON.stringify(entry, null, 2).replaceAll('\n', '\n    ')}`;
}

/**
 * The manifest's text from its entries' texts (`manifestEntryText`), the same as the whole object
 * written at once, so an unchanged entry's text can be kept from one write to the next: at a
 * thousand entries writing them all anew holds the page for a large part of a second.
 */
export function manifestText(entryTexts: readonly string[], deleted: readonly string[] = []): string {
  const list = entryTexts.length > 0 ? `[\n${entryTexts.join(',\n')}\n  ]` : '[]';
  const tail = deleted.length > 0 ? `,\n  "deleted": ${JSON.stringify(deleted, null, 2).replaceAll('\n', '\n  ')}` : '';
  return `{\n  "version": 1,\n  "screenshots": ${list}${tail}\n}`;
}

/** One entry of the manifest for the host to assemble: its text, or only its key when the host keeps that text. */
export type ManifestEntryPiece = { key: string; text?: string } | { text: string };

/**
 * The manifest as pieces for the host's assembly (`writeFilePieces`), joined the same text as
 * `manifestText`: each entry a piece of its own, so an entry the host already holds crosses over
 * as its key, and a write costs what changed, not the library's size.
 */
export function manifestPieces(entries: readonly ManifestEntryPiece[], deleted: readonly string[] = []): FilePiece[] {
  const tail = deleted.length > 0 ? `,\n  "deleted": ${JSON.stringify(deleted, null, 2).replaceAll('\n', '\n  ')}` : '';
  if (entries.length === 0) return [{ text: manifestText([], deleted) }];
  const pieces: FilePiece[] = [{ text: '{\n  "version": 1,\n  "screenshots": [\n' }];
  entries.forEach((entry, index) => {
    if (index > 0) pieces.push({ text: ',\n' });
    pieces.push(entry);
  });
  pieces.push({ text: `\n  ]${tail}\n}` });
  return pieces;
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

/** What a manifest holds as read: its entries, not yet checked, and the ids it records as deleted. */
export interface ParsedManifest {
  entries: unknown[];
  /** Only safe ids; anything else there is ignored. */
  deleted: string[];
}

/** The manifest's entry list and deleted ids; null for a blank file; throws for text that is no manifest. */
export function parseManifest(text: string): ParsedManifest | null {
  if (text.trim() === '') return null;
  const parsed: unknown = JSON.parse(text);
  if (!isRecord(parsed) || !Array.isArray(parsed.screenshots)) throw new Error('the manifest holds no screenshot list');
  const deleted = Array.isArray(parsed.deleted) ? parsed.deleted.filter(isSafeScreenshotId) : [];
  return { entries: parsed.screenshots, deleted };
}

const finiteOr = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const text = (value: unknown) => (typeof value === 'string' ? value : undefined);

/**
 * A stored entry the page can use, or undefined. The id must be safe, and the entry must name no
 * picture other than the one derived from it, so a changed manifest cannot point the page at
 * files outside the library.
 */
export function readManifestEntry(raw: unknown): ManifestEntry | undefined {
  if (!isRecord(raw) || !isSafeScreenshotId(raw.id)) return undefined;
  const id = raw.id;
  const path = imageRelativePath(id);
  if (raw.imageRelativePath !== undefined && raw.imageRelativePath !== path) return undefined;
  const captureMode = text(raw.captureMode);
  const capturePlatform = text(raw.capturePlatform);
  const thumbnailDataUrl = text(raw.thumbnailDataUrl);
  return {
    id,
    name: text(raw.name) ?? `Recovered ${id}`,
    timestamp: finiteOr(raw.timestamp, 0),
    width: finiteOr(raw.width, 0),
    height: finiteOr(raw.height, 0),
    ...(captureMode !== undefined && { captureMode }),
    ...(capturePlatform !== undefined && { capturePlatform }),
    annotations: Array.isArray(raw.annotations) ? (raw.annotations.filter(isRecord) as unknown as Annotation[]) : [],
    ...(thumbnailDataUrl?.startsWith('data:') && { thumbnailDataUrl }),
    imageRelativePath: path,
  };
}
