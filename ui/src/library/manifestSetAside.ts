import { appLocalDataDir, rename, writeFile } from '../bridge/index.ts';
import { failureText } from './failureText.ts';
import { MANIFEST_PATH, setAsideManifestPath } from './libraryPaths.ts';
import { local } from './localData.ts';

/** Puts a manifest that cannot be used, or cannot be used whole, out of harm's way, and tells where. */
export interface ManifestSetAside {
  /** Moves a manifest that cannot be used out of the way; why it could not, if so. */
  setAside(): Promise<string | undefined>;
  /**
   * Keeps the manifest's bytes beside it before a write leaves out or changes what it holds; why it
   * could not, if so. `what` says what of it is left out or changed, as the user is told.
   */
  keepCopy(bytes: Uint8Array, what?: string): Promise<string | undefined>;
  /** What the user is told about the saved library once it is read: where a manifest was set aside. */
  notice(): string | undefined;
}

/** Where a set-aside copy is, as the user can find it. */
async function asideText(relative: string): Promise<string> {
  return appLocalDataDir().then(
    (base) => `${base}/${relative}`,
    () => relative,
  );
}

export function createManifestSetAside(): ManifestSetAside {
  let notice: string | undefined;
  return {
    async setAside() {
      try {
        const aside = setAsideManifestPath(Date.now());
        await rename(MANIFEST_PATH, aside, local);
        notice = `The saved library could not be read. It was set aside as ${await asideText(aside)}, which keeps its names and annotations; its pictures are offered again as recovered captures.`;
        return undefined;
      } catch (error) {
        console.error('Failed to set aside unreadable screenshot library manifest:', error);
        return `library/manifest.json cannot be read and cannot be set aside (${failureText(error)})`;
      }
    },

    async keepCopy(bytes, what = 'Some entries of the saved library could not be read and are left out.') {
      try {
        const aside = setAsideManifestPath(Date.now());
        await writeFile(aside, bytes, local);
        notice = `${what} The library as it was is kept as ${await asideText(aside)}.`;
        return undefined;
      } catch (error) {
        console.error('Failed to copy aside screenshot library manifest:', error);
        return `library/manifest.json holds unusable entries and cannot be copied aside (${failureText(error)})`;
      }
    },

    notice: () => notice,
  };
}
