import { convertFileSrc, exists, readDir, readFile, remove, rename, stat, writeFile, type DirEntry } from '../bridge/index.ts';
import type { Size } from '../shared/annotation/types.ts';
import { readIntakeRecord } from '../shared/intakeRecord.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { annotationsWithinReach } from './annotationReach.ts';
import { pictureFile } from './libraryPictures.ts';
import { IMAGES_DIR, imageRelativePath, INTAKE_DIR, intakePicturePath, intakeRecordPath, isSafeScreenshotId } from './libraryPaths.ts';
import { local } from './localData.ts';

const PNG_NAME = /\.png$/i;

export function firstOfEachId<T extends { id: string }>(list: readonly T[]): T[] {
  const seen = new Set<string>();
  return list.filter((item) => !seen.has(item.id) && seen.add(item.id));
}

/** What a look through the image folder found: the pictures to offer again, and the ones it could not. */
export interface RecoveredPictures {
  pictures: Screenshot[];
  /** The file names of pictures that could not be offered, as the folder lists them. */
  leftOut: string[];
}

/**
 * A safe id for a picture whose file name is none (blanks, dots, letters beyond ASCII): the name's
 * safe letters, made unique among the folder's names and the ids already taken.
 */
function safeIdFor(stem: string, taken: Set<string>): string {
  const letters = stem.replace(/[^A-Za-z0-9_-]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 48);
  const base = `recovered-${letters || 'picture'}`;
  let id = base;
  for (let n = 2; taken.has(id.toLowerCase()); n += 1) id = `${base}-${n}`;
  taken.add(id.toLowerCase());
  return id;
}

/**
 * The pictures of the image folder not among `listed`, newest first. A picture whose file name is
 * no safe id is renamed to one first, keeping its name as the entry's; one that cannot be renamed,
 * or does not decode, is left where it is and named in `leftOut`.
 */
export async function recoverPictures(images: string, decodeSize: (url: string) => Promise<Size>, listed: ReadonlySet<string> = new Set()): Promise<RecoveredPictures> {
  let found: DirEntry[] = [];
  try {
    const entries: unknown = await readDir(IMAGES_DIR, local);
    if (Array.isArray(entries)) found = entries as DirEntry[];
  } catch {
    // An unreadable folder holds nothing to recover.
  }
  const pngs = found.filter((entry) => entry.isFile && PNG_NAME.test(entry.name)).map((entry) => ({ name: entry.name, stem: entry.name.slice(0, -4) }));
  // Compared without case: a folder may not tell "A.png" from "a.png".
  const taken = new Set([...found.map((entry) => entry.name.replace(PNG_NAME, '').toLowerCase()), ...[...listed].map((id) => id.toLowerCase())]);
  const files = pngs.filter(({ stem }) => !listed.has(stem));
  const settled = await Promise.allSettled(
    files.map(async ({ name: listedName, stem }): Promise<Screenshot> => {
      let name = listedName;
      let id = stem;
      if (!isSafeScreenshotId(stem)) {
        id = safeIdFor(stem, taken);
        name = `${id}.png`;
        await rename(`${IMAGES_DIR}/${listedName}`, `${IMAGES_DIR}/${name}`, local);
      }
      const relative = `${IMAGES_DIR}/${name}`;
      const path = pictureFile(images, name);
      const info = await stat(relative, local);
      const dataUrl = convertFileSrc(path);
      const { width, height } = await decodeSize(dataUrl);
      const timestamp = info.mtime ?? Date.now();
      return { id, name: `Recovered ${stem}`, dataUrl, timestamp, width, height, annotations: [], originalFilePath: path };
    }),
  );
  const recovered: Screenshot[] = [];
  const leftOut: string[] = [];
  settled.forEach((result, index) => {
    // One unreadable picture must not keep the others from being offered again.
    if (result.status === 'fulfilled') recovered.push(result.value);
    else {
      console.warn('Skipped a library picture that could not be recovered:', result.reason);
      leftOut.push(files[index]?.name ?? '');
    }
  });
  return { pictures: firstOfEachId(recovered.sort((a, b) => b.timestamp - a.timestamp)), leftOut };
}

/**
 * The captures the back end kept in the intake whose entries are not among `known`, as entries
 * with their names, modes and times; each one's picture is put in the image folder first, so
 * it is shown from there like every saved one. A record that cannot be read is left alone.
 */
export async function adoptIntake(images: string, known: ReadonlySet<string>): Promise<Screenshot[]> {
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
      // Its annotations came from a page, and are drawn like the library's own: within reach.
      const { annotations } = annotationsWithinReach(record.annotations, record);
      return { ...record, annotations, dataUrl: convertFileSrc(path), originalFilePath: path };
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
export async function releaseIntake(held: ReadonlySet<string>): Promise<void> {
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
