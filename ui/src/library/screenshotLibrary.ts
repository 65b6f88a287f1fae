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
  stat,
  writeFile,
  type DirEntry,
} from '../bridge/index.ts';
import type { Screenshot } from '../app/screenshot.ts';
import type { LibraryPathChange, ScreenshotLibrary } from '../app/store/screenshotLibrary.ts';
import type { Size } from '../editor/types.ts';
import { decodePictureSize } from './decodePictureSize.ts';
import { IMAGES_DIR, imageRelativePath, isSafeScreenshotId, MANIFEST_PATH, setAsideManifestPath } from './libraryPaths.ts';
import { manifestEntry, parseManifest, readManifestEntry, serializeManifest, type ManifestEntry } from './manifest.ts';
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

function firstOfEachId<T extends { id: string }>(list: readonly T[]): T[] {
  const seen = new Set<string>();
  return list.filter((item) => !seen.has(item.id) && seen.add(item.id));
}

/** The screenshot library in the application's local data folder: "library/manifest.json" and one PNG per capture. */
export function createScreenshotLibrary(deps: ScreenshotLibraryDeps = { decodeSize: decodePictureSize }): ScreenshotLibrary {
  // The manifest is replaced only after a load has read it (or rebuilt it safely): after a failed
  // load, an empty list written over it would lose every saved screenshot.
  let mayReplaceManifest = false;

  async function rebuild(base: string): Promise<Screenshot[]> {
    let listed: DirEntry[] = [];
    try {
      const entries: unknown = await readDir(IMAGES_DIR, local);
      if (Array.isArray(entries)) listed = entries as DirEntry[];
    } catch {
      // An unreadable folder holds nothing to recover.
    }
    const files = listed
      .filter((entry) => entry.isFile && PNG_NAME.test(entry.name))
      .map((entry) => ({ name: entry.name, id: entry.name.slice(0, -4) }))
      .filter((file) => isSafeScreenshotId(file.id));
    const settled = await Promise.allSettled(
      files.map(async ({ name, id }): Promise<Screenshot> => {
        const relative = `${IMAGES_DIR}/${name}`;
        const path = await join(base, relative);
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

  /** Keeps an unreadable manifest's bytes beside the new one instead of overwriting them. */
  async function setAside(bytes: Uint8Array): Promise<boolean> {
    try {
      await writeFile(setAsideManifestPath(Date.now()), bytes, local);
    } catch (error) {
      console.error('Failed to set aside unreadable screenshot library manifest:', error);
      return false;
    }
    await remove(MANIFEST_PATH, local).catch((error: unknown) => {
      console.warn('Failed to remove unreadable screenshot library manifest:', error);
    });
    return true;
  }

  /** The saved list, and whether a later write may replace what is on disk. */
  async function read(): Promise<{ list: Screenshot[]; mayReplace: boolean }> {
    await mkdir(IMAGES_DIR, { ...local, recursive: true });
    const base = await appLocalDataDir();
    if (!(await exists(MANIFEST_PATH, local))) return { list: await rebuild(base), mayReplace: true };

    const bytes = await readFile(MANIFEST_PATH, local);
    let stored: unknown[] | null;
    try {
      stored = parseManifest(new TextDecoder().decode(bytes));
    } catch (error) {
      console.error('Failed to parse screenshot library manifest:', error);
      // Offered again either way; replaced only once its bytes are safe beside it.
      const keptAside = await setAside(bytes);
      return { list: await rebuild(base), mayReplace: keptAside };
    }
    // A blank manifest lists nothing, so the pictures are offered again rather than orphaned.
    if (stored === null) return { list: await rebuild(base), mayReplace: true };

    const entries: ManifestEntry[] = [];
    for (const raw of stored) {
      const entry = readManifestEntry(raw);
      if (entry) entries.push(entry);
      else console.warn('Skipped an unusable screenshot library entry:', raw);
    }
    const list = await Promise.all(
      firstOfEachId(entries).map(async (entry) => loadedScreenshot(entry, await join(base, entry.imageRelativePath))),
    );
    return { list, mayReplace: true };
  }

  return {
    async load() {
      const { list, mayReplace } = await read();
      mayReplaceManifest = mayReplace;
      return list;
    },

    async write(screenshots) {
      if (!mayReplaceManifest) throw new Error('the saved library could not be read, so its manifest is not replaced');
      await mkdir(IMAGES_DIR, { ...local, recursive: true });
      const base = await appLocalDataDir();
      const changes: LibraryPathChange[] = [];
      const entries: ManifestEntry[] = [];
      for (const screenshot of screenshots) {
        if (!isSafeScreenshotId(screenshot.id)) {
          console.warn('Left a screenshot with an unsafe id out of the library:', screenshot.id);
          continue;
        }
        const relative = imageRelativePath(screenshot.id);
        const path = await join(base, relative);
        try {
          const inPlace = screenshot.originalFilePath === path && (await exists(relative, local));
          if (!inPlace) {
            await writeFile(relative, await screenshotImageBytes(screenshot), local);
            if (screenshot.originalFilePath !== path) changes.push({ id: screenshot.id, path });
          }
        } catch (error) {
          // Its picture is not in place, so the manifest must not name it; the others are still saved.
          console.error(`Failed to persist screenshot ${screenshot.id}; it stays out of the library for now:`, error);
          continue;
        }
        entries.push(manifestEntry(screenshot));
      }
      // The host's file write replaces the file atomically, so a crash never leaves half a manifest.
      await writeFile(MANIFEST_PATH, new TextEncoder().encode(serializeManifest(entries)), local);
      return changes;
    },

    async deleteImage(id) {
      const relative = imageRelativePath(id);
      if (await exists(relative, local)) await remove(relative, local);
    },
  };
}
