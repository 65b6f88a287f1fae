import {
  appLocalDataDir,
  BaseDirectory,
  convertFileSrc,
  exists,
  join,
  mkdir,
  readDir,
  readFile,
  remove,
  rename,
  stat,
  writeFile,
  writeFilePieces,
  type DirEntry,
} from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import type { LibraryPathChange, ScreenshotLibrary } from '../shared/store/screenshotLibrary.ts';
import type { Size } from '../shared/annotation/types.ts';
import { decodePictureSize } from './decodePictureSize.ts';
import { failureText } from './failureText.ts';
import { readIntakeRecord } from '../shared/intakeRecord.ts';
import {
  IMAGES_DIR,
  imageRelativePath,
  INTAKE_DIR,
  intakePicturePath,
  intakeRecordPath,
  isSafeScreenshotId,
  MANIFEST_PATH,
  setAsideManifestPath,
} from './libraryPaths.ts';
import {
  manifestEntry,
  manifestEntryText,
  manifestPieces,
  manifestText,
  parseManifest,
  readManifestEntry,
  type ManifestEntry,
  type ManifestEntryPiece,
  type ParsedManifest,
} from './manifest.ts';
import { screenshotImageBytes } from './screenshotBytes.ts';

const local = { baseDir: BaseDirectory.AppLocalData };

export interface ScreenshotLibraryDeps {
  decodeSize(url: string): Promise<Size>;
}

const PNG_NAME = /\.png$/i;

function loadedScreenshot(entry: ManifestEntry, path: string): Screenshot {
  const { imageRelativePath: _relative, ...fields } = entry;
  return { ...fields, dataUrl: convertFileSrc(path), originalFilePath: path };
}

/** The pictures, newest first, placed among the listed screenshots by time; the listed order stays. */
function placeByTime(listed: readonly Screenshot[], pictures: readonly Screenshot[]): Screenshot[] {
  const placed: Screenshot[] = [];
  let next = 0;
  for (const entry of listed) {
    for (let picture = pictures[next]; picture && picture.timestamp > entry.timestamp; picture = pictures[++next]) placed.push(picture);
    placed.push(entry);
  }
  return [...placed, ...pictures.slice(next)];
}

/** What the manifest's place holds: nothing, its bytes, or something that cannot be read. */
type StoredManifest = { kind: 'missing' } | { kind: 'bytes'; bytes: Uint8Array } | { kind: 'unreadable'; error: unknown };

async function readStoredManifest(): Promise<StoredManifest> {
  try {
    // The host will not even look at a link out of its scope: that too is a manifest it cannot read.
    if (!(await exists(MANIFEST_PATH, local))) return { kind: 'missing' };
    return { kind: 'bytes', bytes: await readFile(MANIFEST_PATH, local) };
  } catch (error) {
    return { kind: 'unreadable', error };
  }
}

function unsavedText(unsaved: readonly { name: string; error: unknown }[]): string | undefined {
  const [first] = unsaved;
  if (!first) return undefined;
  const cause = failureText(first.error);
  return unsaved.length === 1
    ? `the picture of ${first.name} could not be written (${cause})`
    : `the pictures of ${unsaved.length} captures could not be written (${first.name}: ${cause})`;
}

function missingText(missing: readonly { name: string }[]): string | undefined {
  const [first] = missing;
  if (!first) return undefined;
  return missing.length === 1
    ? `the picture file of ${first.name} is missing; its entry is kept`
    : `the picture files of ${missing.length} captures are missing (${first.name} and others); their entries are kept`;
}

function firstOfEachId<T extends { id: string }>(list: readonly T[]): T[] {
  const seen = new Set<string>();
  return list.filter((item) => !seen.has(item.id) && seen.add(item.id));
}

/** The screenshot library in the application's local data folder: "library/manifest.json" and one PNG per capture. */
export function createScreenshotLibrary(deps: ScreenshotLibraryDeps = { decodeSize: decodePictureSize }): ScreenshotLibrary {
  // Why the manifest is not replaced this run. It is replaced only after a load has read it, set it
  // aside or kept a copy of it: after a failed load, a list written over it would lose every saved
  // screenshot.
  let manifestKept: string | undefined = 'the saved library could not be read, so its manifest is not replaced';
  // What the user is told about the saved library once it is read: where a manifest that could
  // not be used was set aside.
  let notice: string | undefined;
  // Deleted screenshots whose pictures may still be in the folder. No write puts their pictures or
  // entries back; each write records them in the manifest, so no load adopts the pictures, and then
  // removes the pictures; the ones it cannot stay here for the next write to try again.
  const deleting = new Set<string>();
  // The folder's absolute path is asked for once; every picture's path is made from it here, so no
  // step costs a call to the host per screenshot.
  let imagesFolder: Promise<string> | undefined;
  const imagesFolderPath = () => {
    const asked = (imagesFolder ??= appLocalDataDir().then((base) => join(base, IMAGES_DIR)));
    // A failed look-up is asked again next time.
    asked.catch(() => {
      if (imagesFolder === asked) imagesFolder = undefined;
    });
    return asked;
  };
  const pictureFile = (images: string, name: string) => `${images}/${name}`;
  // Picture writes under way, by id: a capture's picture is written as soon as it arrives, beside
  // the manifest writes and never twice at once.
  const pictureWrites = new Map<string, Promise<void>>();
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
  type EntryPiece = { id: string; key?: string; text: string };

  /** Writes the manifest of these entries, as pieces where the host takes them, else whole. */
  async function writeManifest(entries: readonly EntryPiece[], deleted: readonly string[]): Promise<void> {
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

  function writePictureOf(screenshot: Screenshot): Promise<void> {
    const { id } = screenshot;
    let pending = pictureWrites.get(id);
    if (!pending) {
      pending = (async () => writeFile(imageRelativePath(id), await screenshotImageBytes(screenshot), local))();
      pictureWrites.set(id, pending);
      const done = () => {
        if (pictureWrites.get(id) === pending) pictureWrites.delete(id);
      };
      pending.then(done, done);
    }
    return pending;
  }

  /**
   * Whether a picture is in the image folder, learnt from one listing of the folder, whatever the
   * library's size; a folder that cannot be listed is asked about each picture.
   */
  async function picturePresence(): Promise<(name: string) => Promise<boolean>> {
    try {
      const entries: unknown = await readDir(IMAGES_DIR, local);
      if (!Array.isArray(entries)) throw new Error('the image folder gave no listing');
      const names = new Set((entries as DirEntry[]).filter((entry) => entry.isFile).map((entry) => entry.name));
      return async (name) => names.has(name);
    } catch (error) {
      console.warn('Could not list the library pictures; looking each one up:', error);
      return (name) => exists(`${IMAGES_DIR}/${name}`, local);
    }
  }

  /** The pictures of the image folder not among `listed`, newest first; ones that do not decode are left alone. */
  async function recover(images: string, listed: ReadonlySet<string> = new Set()): Promise<Screenshot[]> {
    let found: DirEntry[] = [];
    try {
      const entries: unknown = await readDir(IMAGES_DIR, local);
      if (Array.isArray(entries)) found = entries as DirEntry[];
    } catch {
      // An unreadable folder holds nothing to recover.
    }
    const files = found
      .filter((entry) => entry.isFile && PNG_NAME.test(entry.name))
      .map((entry) => ({ name: entry.name, id: entry.name.slice(0, -4) }))
      .filter((file) => isSafeScreenshotId(file.id) && !listed.has(file.id));
    const settled = await Promise.allSettled(
      files.map(async ({ name, id }): Promise<Screenshot> => {
        const relative = `${IMAGES_DIR}/${name}`;
        const path = pictureFile(images, name);
        const info = await stat(relative, local);
        const dataUrl = convertFileSrc(path);
        const { width, height } = await deps.decodeSize(dataUrl);
        const timestamp = info.mtime ?? Date.now();
        return { id, name: `Recovered ${id}`, dataUrl, timestamp, width, height, annotations: [], originalFilePath: path };
      }),
    );
    const recovered: Screenshot[] = [];
    for (const result of settled) {
      // One unreadable picture must not keep the others from being offered again.
      if (result.status === 'fulfilled') recovered.push(result.value);
      else console.warn('Skipped a library picture that could not be recovered:', result.reason);
    }
    return firstOfEachId(recovered.sort((a, b) => b.timestamp - a.timestamp));
  }

  /**
   * The captures the back end kept in the intake whose entries are not among `known`, as entries
   * with their names, modes and times; each one's picture is put in the image folder first, so
   * it is shown from there like every saved one. A record that cannot be read is left alone.
   */
  async function adoptIntake(images: string, known: ReadonlySet<string>): Promise<Screenshot[]> {
    let found: DirEntry[] = [];
    try {
      const entries: unknown = await readDir(INTAKE_DIR, local);
      if (Array.isArray(entries)) found = entries as DirEntry[];
    } catch {
      // No intake yet: nothing was kept there.
      return [];
    }
    const ids = found
      .filter((entry) => entry.isFile && entry.name.endsWith('.json'))
      .map((entry) => entry.name.slice(0, -5))
      .filter((id) => isSafeScreenshotId(id) && !known.has(id));
    const settled = await Promise.allSettled(
      ids.map(async (id): Promise<Screenshot> => {
        const record = readIntakeRecord(JSON.parse(new TextDecoder().decode(await readFile(intakeRecordPath(id), local))));
        if (!record || record.id !== id) throw new Error(`the intake record of ${id} is not one`);
        if (!(await exists(imageRelativePath(id), local))) {
          await writeFile(imageRelativePath(id), await readFile(intakePicturePath(id), local), local);
        }
        const path = pictureFile(images, `${id}.png`);
        return { ...record, dataUrl: convertFileSrc(path), originalFilePath: path };
      }),
    );
    const adopted: Screenshot[] = [];
    for (const result of settled) {
      if (result.status === 'fulfilled') adopted.push(result.value);
      else console.warn('Skipped a capture of the library intake that could not be taken in:', result.reason);
    }
    return adopted.sort((a, b) => b.timestamp - a.timestamp);
  }

  /** Removes the intake copies of the given screenshots, which the manifest on disk now holds. */
  async function releaseIntake(held: ReadonlySet<string>): Promise<void> {
    let names: string[];
    try {
      const entries: unknown = await readDir(INTAKE_DIR, local);
      if (!Array.isArray(entries)) return;
      names = (entries as DirEntry[]).filter((entry) => entry.isFile).map((entry) => entry.name);
    } catch {
      return;
    }
    // The record last: a picture without its record is only a leftover, a record without its
    // picture is a capture whose picture is in the image folder.
    const pictures = names.filter((name) => name.endsWith('.png') && held.has(name.slice(0, -4)));
    const records = names.filter((name) => name.endsWith('.json') && held.has(name.slice(0, -5)));
    for (const name of [...pictures, ...records]) {
      await remove(`${INTAKE_DIR}/${name}`, local).catch((error: unknown) =>
        console.warn(`Failed to remove ${INTAKE_DIR}/${name}, which the library holds:`, error),
      );
    }
  }

  /** Where a set-aside copy is, as the user can find it. */
  async function asideText(relative: string): Promise<string> {
    return appLocalDataDir().then(
      (base) => `${base}/${relative}`,
      () => relative,
    );
  }

  /** Moves a manifest that cannot be used out of the way; why it could not, if so. */
  async function setAside(): Promise<string | undefined> {
    try {
      const aside = setAsideManifestPath(Date.now());
      await rename(MANIFEST_PATH, aside, local);
      notice = `The saved library could not be read. It was set aside as ${await asideText(aside)}, which keeps its names and annotations; its pictures are offered again as recovered captures.`;
      return undefined;
    } catch (error) {
      console.error('Failed to set aside unreadable screenshot library manifest:', error);
      return `library/manifest.json cannot be read and cannot be set aside (${failureText(error)})`;
    }
  }

  /** Keeps the manifest's bytes beside it before a write leaves entries out; why it could not, if so. */
  async function keepCopy(bytes: Uint8Array): Promise<string | undefined> {
    try {
      const aside = setAsideManifestPath(Date.now());
      await writeFile(aside, bytes, local);
      notice = `Some entries of the saved library could not be read and are left out. The library as it was is kept as ${await asideText(aside)}.`;
      return undefined;
    } catch (error) {
      console.error('Failed to copy aside screenshot library manifest:', error);
      return `library/manifest.json holds unusable entries and cannot be copied aside (${failureText(error)})`;
    }
  }

  /** The saved list, why a later write may not replace what is on disk, and the deleted screenshots whose pictures may remain. */
  async function read(): Promise<{ list: Screenshot[]; kept: string | undefined; deleted?: string[] }> {
    await mkdir(IMAGES_DIR, { ...local, recursive: true });
    const images = await imagesFolderPath();
    const stored = await readStoredManifest();
    // Intake captures not in the library, then pictures a crash left without an entry.
    const unlistedOf = async (known: ReadonlySet<string>) => {
      const adopted = await adoptIntake(images, known);
      const recovered = await recover(images, new Set([...known, ...adopted.map((entry) => entry.id)]));
      return [...adopted, ...recovered].sort((a, b) => b.timestamp - a.timestamp);
    };
    if (stored.kind === 'missing') return { list: await unlistedOf(new Set()), kept: undefined };

    // Offered again either way; replaced only once it is out of the way.
    const startAfresh = async () => ({ kept: await setAside(), list: await unlistedOf(new Set()) });
    if (stored.kind === 'unreadable') {
      console.error('Failed to read screenshot library manifest:', stored.error);
      return startAfresh();
    }
    let parsed: ParsedManifest | null;
    const storedText = new TextDecoder().decode(stored.bytes);
    try {
      parsed = parseManifest(storedText);
    } catch (error) {
      console.error('Failed to parse screenshot library manifest:', error);
      return startAfresh();
    }
    // A blank manifest lists nothing, so the pictures are offered again rather than orphaned.
    if (parsed === null) return { list: await unlistedOf(new Set()), kept: undefined };

    const raw = parsed.entries;
    const entries: ManifestEntry[] = [];
    for (const item of raw) {
      const entry = readManifestEntry(item);
      if (entry) entries.push(entry);
      else console.warn('Skipped an unusable screenshot library entry:', item);
    }
    const usable = firstOfEachId(entries);
    // The next write leaves the dropped entries out, so the manifest as it was is kept first.
    const kept = usable.length < raw.length ? await keepCopy(stored.bytes) : undefined;
    loadedText = storedText;
    const listed = usable.map((entry) => loadedScreenshot(entry, pictureFile(images, `${entry.id}.png`)));
    const listedIds = new Set(usable.map((entry) => entry.id));
    // A listed entry is what the user sees, so its picture is never taken for a deleted one's.
    const deleted = parsed.deleted.filter((id) => !listedIds.has(id));
    // Captures and pictures a crash left without an entry; not those of deleted screenshots.
    const unlisted = await unlistedOf(new Set([...listedIds, ...deleted]));
    return { list: placeByTime(listed, unlisted), kept, deleted };
  }

  /** Of the deleted screenshots, the ones whose pictures are known to be gone; one that cannot be looked at is not. */
  async function goneOf(ids: readonly string[]): Promise<Set<string>> {
    // An intake record would bring it back at the next start, as much as its picture would.
    const isThere = async (id: string) =>
      (await exists(imageRelativePath(id), local)) || (await exists(intakeRecordPath(id), local)) || (await exists(intakePicturePath(id), local));
    const there = await Promise.all(ids.map((id) => isThere(id).catch(() => true)));
    return new Set(ids.filter((_id, index) => !there[index]));
  }

  /** Removes the pictures the manifest now records as deleted; the ones it cannot stay for the next write. */
  async function removeDeleted(ids: Iterable<string>): Promise<void> {
    for (const id of ids) {
      const relative = imageRelativePath(id);
      try {
        // A picture still being written would land after its removal.
        await pictureWrites.get(id)?.catch(() => undefined);
        if (await exists(relative, local)) await remove(relative, local);
        for (const kept of [intakePicturePath(id), intakeRecordPath(id)]) {
          if (await exists(kept, local)) await remove(kept, local);
        }
        deleting.delete(id);
      } catch (error) {
        console.error(`Failed to remove the picture of deleted screenshot ${id}; the next write tries again:`, error);
      }
    }
  }

  return {
    async load() {
      const { list, kept, deleted = [] } = await read();
      manifestKept = kept;
      for (const id of deleted) deleting.add(id);
      return list;
    },

    notice: () => notice,

    async writePicture(screenshot) {
      if (!isSafeScreenshotId(screenshot.id) || deleting.has(screenshot.id)) return undefined;
      const images = await imagesFolderPath();
      const path = pictureFile(images, `${screenshot.id}.png`);
      if (screenshot.originalFilePath === path) return undefined;
      await mkdir(IMAGES_DIR, { ...local, recursive: true });
      // Deleted meanwhile: a write that has removed its picture must not find it back.
      if (deleting.has(screenshot.id)) return undefined;
      await writePictureOf(screenshot);
      return { id: screenshot.id, path };
    },

    async write(screenshots) {
      await mkdir(IMAGES_DIR, { ...local, recursive: true });
      const images = await imagesFolderPath();
      const present = await picturePresence();
      const changes: LibraryPathChange[] = [];
      const entries: EntryPiece[] = [];
      const unsaved: { id: string; name: string; error: unknown }[] = [];
      const missing: { id: string; name: string }[] = [];
      for (const screenshot of screenshots) {
        if (!isSafeScreenshotId(screenshot.id)) {
          console.warn('Left a screenshot with an unsafe id out of the library:', screenshot.id);
          continue;
        }
        // Deleted before this write came to it: its picture is not written again.
        if (deleting.has(screenshot.id)) continue;
        const name = `${screenshot.id}.png`;
        const path = pictureFile(images, name);
        try {
          const inPlace = screenshot.originalFilePath === path && (await present(name));
          if (!inPlace) {
            await writePictureOf(screenshot);
            if (screenshot.originalFilePath !== path) changes.push({ id: screenshot.id, path });
          }
        } catch (error) {
          if (screenshot.originalFilePath === path) {
            // Saved before, and its file has gone since: dropping the entry would lose its name and
            // annotations for good, and a file put back would come back without them.
            console.error(`The picture of screenshot ${screenshot.id} is missing; its entry is kept:`, error);
            missing.push({ id: screenshot.id, name: screenshot.name });
            const text = manifestEntryText({ ...manifestEntry(screenshot), missingPicture: true });
            entries.push({ id: screenshot.id, text });
            continue;
          }
          // Its picture is not in place, so the manifest must not name it; the others are still saved.
          console.error(`Failed to persist screenshot ${screenshot.id}; it stays out of the library for now:`, error);
          unsaved.push({ id: screenshot.id, name: screenshot.name, error });
          continue;
        }
        entries.push(entryOf(screenshot));
      }
      // The pictures are in place even so: a later start offers them again. Deleted ones stay to be
      // removed once a manifest can record them.
      if (manifestKept !== undefined) throw new Error(manifestKept);

      const gone = await goneOf([...deleting]);
      for (const id of gone) deleting.delete(id);
      // Everything deleted by now, also while this write ran: none of it is saved. Pictures that
      // may still be there are recorded, so no load adopts them.
      const deleted = new Set([...gone, ...deleting]);
      const recorded = [...deleting];
      const live = entries.filter((entry) => !deleted.has(entry.id));
      // The host's file write replaces the file atomically, so a crash never leaves half a manifest.
      // A manifest the file already holds is not sent again: most writes (the one after the
      // start, the one after a picture's new path) change nothing in it.
      await writeManifest(live, recorded);
      // Only now that no load adopts them are they removed.
      await removeDeleted(recorded);
      // The manifest on disk holds these entries now, so their intake copies may go.
      await releaseIntake(new Set(live.map((entry) => entry.id)));
      const problems = [
        unsavedText(unsaved.filter((item) => !deleted.has(item.id))),
        missingText(missing.filter((item) => !deleted.has(item.id))),
      ].filter((text): text is string => text !== undefined);
      const problem = problems.length > 0 ? problems.join('; ') : undefined;
      return { changes: changes.filter((change) => !deleted.has(change.id)), ...(problem !== undefined && { unsaved: problem }) };
    },

    async deleteImage(id) {
      // Throws for an unsafe id: that names no picture of the library.
      imageRelativePath(id);
      deleting.add(id);
    },
  };
}
