import { appLocalDataDir, exists, join, readDir, writeFile, type DirEntry } from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { IMAGES_DIR, imageRelativePath } from './libraryPaths.ts';
import { local } from './localData.ts';
import { screenshotImageBytes } from './screenshotBytes.ts';

/** A picture's absolute path in the image folder. */
export const pictureFile = (images: string, name: string) => `${images}/${name}`;

/** The library's picture files: the folder's path, the writes under way, and which are there. */
export interface LibraryPictures {
  imagesFolderPath(): Promise<string>;
  /** Writes a screenshot's picture; one write per id at a time, a second call shares it. */
  write(screenshot: Screenshot): Promise<void>;
  /** The write of this id's picture under way, if one is. */
  writing(id: string): Promise<void> | undefined;
  /**
   * Whether a picture is in the image folder, learnt from one listing of the folder, whatever the
   * library's size; a folder that cannot be listed is asked about each picture.
   */
  presence(): Promise<(name: string) => Promise<boolean>>;
}

export function createLibraryPictures(): LibraryPictures {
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
  // Picture writes under way, by id: a capture's picture is written as soon as it arrives, beside
  // the manifest writes and never twice at once.
  const pictureWrites = new Map<string, Promise<void>>();

  function write(screenshot: Screenshot): Promise<void> {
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

  async function presence(): Promise<(name: string) => Promise<boolean>> {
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

  return { imagesFolderPath, write, writing: (id) => pictureWrites.get(id), presence };
}
