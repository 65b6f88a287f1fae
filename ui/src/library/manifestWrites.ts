import { writeFile, writeFilePieces } from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { MANIFEST_PATH } from './libraryPaths.ts';
import { local } from './localData.ts';
import { manifestEntry, manifestEntryText, manifestPieces, manifestText, type ManifestEntryPiece } from './manifest.ts';

/** One entry of a manifest to write: its text, and the key its text is kept under, if any. */
export type EntryPiece = { id: string; key?: string; text: string };

/** The manifest's writes, sending only what the manifest on disk does not hold already. */
export interface ManifestWrites {
  /** The entry of a screenshot, under the key of its last text when that has not changed. */
  entryOf(screenshot: Screenshot): EntryPiece;
  /** Writes the manifest of these entries, as pieces where the host takes them, else whole. */
  write(entries: readonly EntryPiece[], deleted: readonly string[]): Promise<void>;
  /** The manifest's text as this run read it: the first write that would put it back is not sent. */
  loaded(text: string): void;
}

export function createManifestWrites(): ManifestWrites {
  // The manifest's text as this run read it, until the first write: a write that would put back
  // the same text is not sent.
  let loadedText: string | undefined;
  // What the manifest on disk holds, as the keys and texts of its pieces; unknown after a write
  // that failed.
  let savedPieces: string | undefined;
  // Each screenshot's entry text by record, under a key of its own: the store replaces a record
  // when it changes, so only the changed ones are serialised and sent anew. A new record whose
  // text is its screenshot's last one keeps that key. The host keeps the texts of the last write.
  const entryPieces = new WeakMap<Screenshot, { key: string; text: string }>();
  let lastById = new Map<string, { key: string; text: string }>();
  let nextKey = 0;
  const held = new Set<string>();
  // False once the host has shown it cannot assemble a file from pieces: whole texts from then on.
  let piecesWork = true;

  const entryOf = (screenshot: Screenshot): EntryPiece => {
    let entry = entryPieces.get(screenshot);
    if (entry === undefined) {
      const text = manifestEntryText(manifestEntry(screenshot));
      const last = lastById.get(screenshot.id);
      entry = last?.text === text ? last : { key: `entry-${nextKey++}`, text };
      entryPieces.set(screenshot, entry);
    }
    return { id: screenshot.id, ...entry };
  };

  async function write(entries: readonly EntryPiece[], deleted: readonly string[]): Promise<void> {
    lastById = new Map(entries.flatMap((entry) => (entry.key === undefined ? [] : [[entry.id, { key: entry.key, text: entry.text }]])));
    const signature = JSON.stringify([entries.map((entry) => entry.key ?? entry.text), deleted]);
    if (signature === savedPieces) return;
    const wholeText = () => manifestText(entries.map((entry) => entry.text), deleted);
    if (loadedText !== undefined) {
      // The first write after the load mostly puts back what it read.
      const same = wholeText() === loadedText;
      loadedText = undefined;
      if (same) {
        savedPieces = signature;
        return;
      }
    }
    savedPieces = undefined;
    if (piecesWork) {
      const pieces = manifestPieces(
        entries.map(({ key, text }): ManifestEntryPiece => (key === undefined ? { text } : held.has(key) ? { key } : { key, text })),
        deleted,
      );
      held.clear();
      try {
        await writeFilePieces(MANIFEST_PATH, pieces, local);
        for (const { key } of entries) if (key !== undefined) held.add(key);
        savedPieces = signature;
        return;
      } catch (error) {
        console.warn('Could not write the library manifest from pieces; writing it whole:', error);
        await writeFile(MANIFEST_PATH, new TextEncoder().encode(wholeText()), local);
        // The whole text went where the pieces did not: the host cannot assemble them.
        piecesWork = false;
        savedPieces = signature;
        return;
      }
    }
    await writeFile(MANIFEST_PATH, new TextEncoder().encode(wholeText()), local);
    savedPieces = signature;
  }

  return {
    entryOf,
    write,
    loaded: (text) => {
      loadedText = text;
    },
  };
}
