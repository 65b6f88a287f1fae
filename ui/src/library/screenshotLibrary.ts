import { mkdir } from '../bridge/index.ts';
import type { Size } from '../shared/annotation/types.ts';
import type { LibraryPathChange, ScreenshotLibrary } from '../shared/store/screenshotLibrary.ts';
import { createDeletionLedger } from './deletionLedger.ts';
import { decodePictureSize } from './decodePictureSize.ts';
import { failureText } from './failureText.ts';
import { IMAGES_DIR, imageRelativePath, isSafeScreenshotId } from './libraryPaths.ts';
import { createLibraryPictures, pictureFile } from './libraryPictures.ts';
import { readLibrary } from './libraryRead.ts';
import { releaseIntake } from './libraryRecovery.ts';
import { local } from './localData.ts';
import { manifestEntry, manifestEntryText } from './manifest.ts';
import { createManifestSetAside } from './manifestSetAside.ts';
import { createManifestWrites, type EntryPiece } from './manifestWrites.ts';

export interface ScreenshotLibraryDeps {
  decodeSize(url: string): Promise<Size>;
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

/** The screenshot library in the application's local data folder: "library/manifest.json" and one PNG per capture. */
export function createScreenshotLibrary(deps: ScreenshotLibraryDeps = { decodeSize: decodePictureSize }): ScreenshotLibrary {
  // Why the manifest is not replaced this run. It is replaced only after a load has read it, set it
  // aside or kept a copy of it: after a failed load, a list written over it would lose every saved
  // screenshot.
  let manifestKept: string | undefined = 'the saved library could not be read, so its manifest is not replaced';
  const pictures = createLibraryPictures();
  const deleting = createDeletionLedger(pictures);
  const setAside = createManifestSetAside();
  const manifest = createManifestWrites();
  // What the load could not offer again of the folder's pictures, for the user.
  let leftOutNotice: string | undefined;

  return {
    async load() {
      const { list, kept, deleted = [], leftOut } = await readLibrary({ decodeSize: deps.decodeSize, pictures, setAside, manifest });
      manifestKept = kept;
      leftOutNotice = leftOut;
      for (const id of deleted) deleting.add(id);
      return list;
    },

    notice: () => [setAside.notice(), leftOutNotice].filter(Boolean).join(' ') || undefined,

    async writePicture(screenshot) {
      if (!isSafeScreenshotId(screenshot.id) || deleting.has(screenshot.id)) return undefined;
      const images = await pictures.imagesFolderPath();
      const path = pictureFile(images, `${screenshot.id}.png`);
      if (screenshot.originalFilePath === path) return undefined;
      await mkdir(IMAGES_DIR, { ...local, recursive: true });
      // Deleted meanwhile: a write that has removed its picture must not find it back.
      if (deleting.has(screenshot.id)) return undefined;
      await pictures.write(screenshot);
      return { id: screenshot.id, path };
    },

    async write(screenshots) {
      await mkdir(IMAGES_DIR, { ...local, recursive: true });
      const images = await pictures.imagesFolderPath();
      const present = await pictures.presence();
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
            await pictures.write(screenshot);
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
        entries.push(manifest.entryOf(screenshot));
      }
      // The pictures are in place even so: a later start offers them again. Deleted ones stay to be
      // removed once a manifest can record them.
      if (manifestKept !== undefined) throw new Error(manifestKept);

      const gone = await deleting.dropGone();
      // Everything deleted by now, also while this write ran: none of it is saved. Pictures that
      // may still be there are recorded, so no load adopts them.
      const deleted = new Set([...gone, ...deleting.ids()]);
      const recorded = deleting.ids();
      const live = entries.filter((entry) => !deleted.has(entry.id));
      // The host's file write replaces the file atomically, so a crash never leaves half a manifest.
      // A manifest the file already holds is not sent again: most writes (the one after the
      // start, the one after a picture's new path) change nothing in it.
      await manifest.write(live, recorded);
      // Only now that no load adopts them are they removed.
      await deleting.removeDeleted(recorded);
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
