import type { Screenshot } from '../screenshot.ts';

/** A screenshot whose picture a write copied into the library, and the copy's absolute path. */
export interface LibraryPathChange {
  id: string;
  path: string;
}

/** The saved library as the store uses it. */
export interface ScreenshotLibrary {
  /** The saved screenshots, newest first. */
  load(): Promise<Screenshot[]>;
  /** Writes the pictures not yet in the library and the manifest; without it nothing is written back. */
  write?(screenshots: readonly Screenshot[]): Promise<LibraryPathChange[]>;
  /** Removes the picture of a deleted screenshot; absent pictures are no error. */
  deleteImage(id: string): Promise<void>;
}
