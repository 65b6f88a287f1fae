import type { Screenshot } from '../screenshot.ts';

/** A screenshot whose picture a write copied into the library, and the copy's absolute path. */
export interface LibraryPathChange {
  id: string;
  path: string;
}

/** What a write saved, and what it could not. */
export interface LibraryWriteResult {
  /** Screenshots whose picture the write copied into the library. */
  changes: LibraryPathChange[];
  /** Why some screenshots were left out of the library; absent when all were saved. */
  unsaved?: string;
}

/** What a save on request left: whether captures of this run are not in the library, and why. */
export type LibrarySaveOutcome = { unsaved: false } | { unsaved: true; reason: string };

/** The saved library as the store uses it. */
export interface ScreenshotLibrary {
  /** The saved screenshots, newest first. */
  load(): Promise<Screenshot[]>;
  /** What the user is told about the saved library after the load: where an unusable manifest was set aside. */
  notice?(): string | undefined;
  /**
   * Writes the pictures not yet in the library and the manifest; without it nothing is written
   * back. Rejects when the manifest was not written (the pictures are written before).
   */
  write?(screenshots: readonly Screenshot[]): Promise<LibraryWriteResult>;
  /**
   * Writes one capture's picture into the library at once, whatever the library's size and
   * whether it has been read yet; gives its new path, or nothing when it is in place already.
   */
  writePicture?(screenshot: Screenshot): Promise<LibraryPathChange | undefined>;
  /**
   * Has the picture of a deleted screenshot removed; absent pictures are no error. From the call
   * on, no write saves it again, also not one already running; the writes remove it, after a
   * manifest that records it as deleted, and try again until it is gone.
   */
  deleteImage(id: string): Promise<void>;
}
