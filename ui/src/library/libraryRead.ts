import { convertFileSrc, exists, mkdir, readFile } from '../bridge/index.ts';
import type { Size } from '../shared/annotation/types.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { IMAGES_DIR, MANIFEST_PATH } from './libraryPaths.ts';
import { pictureFile, type LibraryPictures } from './libraryPictures.ts';
import { annotationsWithinReach } from './annotationReach.ts';
import { adoptIntake, firstOfEachId, recoverPictures } from './libraryRecovery.ts';
import { local } from './localData.ts';
import { parseManifest, readManifestEntry, type ManifestEntry, type ParsedManifest } from './manifest.ts';
import type { ManifestSetAside } from './manifestSetAside.ts';
import type { ManifestWrites } from './manifestWrites.ts';

/** The saved list, why a later write may not replace what is on disk, and the deleted screenshots whose pictures may remain. */
export interface LibraryRead {
  list: Screenshot[];
  kept: string | undefined;
  deleted?: string[];
  /** What the user is told of pictures in the library folder that could not be offered again. */
  leftOut?: string | undefined;
}

export interface LibraryReadDeps {
  decodeSize(url: string): Promise<Size>;
  pictures: Pick<LibraryPictures, 'imagesFolderPath'>;
  setAside: Pick<ManifestSetAside, 'setAside' | 'keepCopy'>;
  manifest: Pick<ManifestWrites, 'loaded'>;
}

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

/** The pictures the library folder holds that could not be offered again, named. */
function leftOutText(names: readonly string[]): string | undefined {
  if (names.length === 0) return undefined;
  const shown = names.slice(0, 3).map((name) => `"${name}"`).join(', ');
  const more = names.length > 3 ? ` and ${names.length - 3} more` : '';
  return names.length === 1
    ? `The picture ${shown} in the library folder could not be offered again: it could not be renamed or read. It is left where it is.`
    : `${names.length} pictures in the library folder could not be offered again (${shown}${more}): they could not be renamed or read. They are left where they are.`;
}

const annotationCount = (count: number) => (count === 1 ? '1 annotation' : `${count} annotations`);

function annotationsText(mended: number, dropped: number): string {
  const parts = [
    ...(dropped > 0 ? [`${annotationCount(dropped)} far outside ${dropped === 1 ? 'its picture is' : 'their pictures are'} left out`] : []),
    ...(mended > 0 ? [`${annotationCount(mended)} too large to draw ${mended === 1 ? 'is' : 'are'} brought within reach of ${mended === 1 ? 'its picture' : 'their pictures'}`] : []),
  ];
  return `Some annotations of the saved library were damaged: ${parts.join(', and ')}.`;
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

/** Reads the saved library: the manifest's entries, with the intake's captures and the pictures a crash left without an entry. */
export async function readLibrary({ decodeSize, pictures, setAside, manifest }: LibraryReadDeps): Promise<LibraryRead> {
  await mkdir(IMAGES_DIR, { ...local, recursive: true });
  const images = await pictures.imagesFolderPath();
  const stored = await readStoredManifest();
  // Intake captures not in the library, then pictures a crash left without an entry.
  let leftOut: string | undefined;
  const unlistedOf = async (known: ReadonlySet<string>) => {
    const adopted = await adoptIntake(images, known);
    const recovered = await recoverPictures(images, decodeSize, new Set([...known, ...adopted.map((entry) => entry.id)]));
    leftOut = leftOutText(recovered.leftOut);
    return [...adopted, ...recovered.pictures].sort((a, b) => b.timestamp - a.timestamp);
  };
  if (stored.kind === 'missing') {
    const list = await unlistedOf(new Set());
    return { list, kept: undefined, leftOut };
  }

  // Offered again either way; replaced only once it is out of the way.
  const startAfresh = async () => {
    const kept = await setAside.setAside();
    const list = await unlistedOf(new Set());
    return { kept, list, leftOut };
  };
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
  if (parsed === null) {
    const list = await unlistedOf(new Set());
    return { list, kept: undefined, leftOut };
  }

  const raw = parsed.entries;
  const entries: ManifestEntry[] = [];
  for (const item of raw) {
    const entry = readManifestEntry(item);
    if (entry) entries.push(entry);
    else console.warn('Skipped an unusable screenshot library entry:', item);
  }
  const reached = firstOfEachId(entries).map((entry) => ({ entry, ...annotationsWithinReach(entry.annotations, entry) }));
  const usable = reached.map(({ entry, annotations }) => ({ ...entry, annotations }));
  const mended = reached.reduce((sum, { mended }) => sum + mended, 0);
  const dropped = reached.reduce((sum, { dropped }) => sum + dropped, 0);
  // The next write leaves the dropped entries out and writes the mended annotations, so the
  // manifest as it was is kept first.
  const changes = [
    ...(usable.length < raw.length ? ['Some entries of the saved library could not be read and are left out.'] : []),
    ...(dropped + mended > 0 ? [annotationsText(mended, dropped)] : []),
  ];
  const kept = changes.length > 0 ? await setAside.keepCopy(stored.bytes, changes.join(' ')) : undefined;
  manifest.loaded(storedText);
  const listed = usable.map((entry) => loadedScreenshot(entry, pictureFile(images, `${entry.id}.png`)));
  const listedIds = new Set(usable.map((entry) => entry.id));
  // A listed entry is what the user sees, so its picture is never taken for a deleted one's.
  const deleted = parsed.deleted.filter((id) => !listedIds.has(id));
  // Captures and pictures a crash left without an entry; not those of deleted screenshots.
  const unlisted = await unlistedOf(new Set([...listedIds, ...deleted]));
  return { list: placeByTime(listed, unlisted), kept, deleted, leftOut };
}
