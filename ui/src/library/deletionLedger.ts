import { exists, remove } from '../bridge/index.ts';
import type { LibraryPictures } from './libraryPictures.ts';
import { imageRelativePath, intakePicturePath, intakeRecordPath } from './libraryPaths.ts';
import { local } from './localData.ts';

/**
 * Deleted screenshots whose pictures may still be in the folder. No write puts their pictures or
 * entries back; each write records them in the manifest, so no load adopts the pictures, and then
 * removes the pictures; the ones it cannot stay here for the next write to try again.
 */
export interface DeletionLedger {
  has(id: string): boolean;
  add(id: string): void;
  ids(): string[];
  /** Drops the ones whose pictures are known to be gone, and answers them. */
  dropGone(): Promise<Set<string>>;
  /** Removes the pictures the manifest now records as deleted; the ones it cannot stay for the next write. */
  removeDeleted(ids: Iterable<string>): Promise<void>;
}

export function createDeletionLedger(pictures: Pick<LibraryPictures, 'writing'>): DeletionLedger {
  const deleting = new Set<string>();

  /** Of the deleted screenshots, the ones whose pictures are known to be gone; one that cannot be looked at is not. */
  async function goneOf(ids: readonly string[]): Promise<Set<string>> {
    // An intake record would bring it back at the next start, as much as its picture would.
    const isThere = async (id: string) =>
      (await exists(imageRelativePath(id), local)) || (await exists(intakeRecordPath(id), local)) || (await exists(intakePicturePath(id), local));
    const there = await Promise.all(ids.map((id) => isThere(id).catch(() => true)));
    return new Set(ids.filter((_id, index) => !there[index]));
  }

  return {
    has: (id) => deleting.has(id),
    add: (id) => void deleting.add(id),
    ids: () => [...deleting],

    async dropGone() {
      const gone = await goneOf([...deleting]);
      for (const id of gone) deleting.delete(id);
      return gone;
    },

    async removeDeleted(ids) {
      for (const id of ids) {
        const relative = imageRelativePath(id);
        try {
          // A picture still being written would land after its removal.
          await pictures.writing(id)?.catch(() => undefined);
          if (await exists(relative, local)) await remove(relative, local);
          for (const kept of [intakePicturePath(id), intakeRecordPath(id)]) {
            if (await exists(kept, local)) await remove(kept, local);
          }
          deleting.delete(id);
        } catch (error) {
          console.error(`Failed to remove the picture of deleted screenshot ${id}; the next write tries again:`, error);
        }
      }
    },
  };
}
