import type { Screenshot } from '../screenshot.ts';

/** The saved library as the store uses it. */
export interface ScreenshotLibrary {
  /** The saved screenshots, newest first. */
  load(): Promise<Screenshot[]>;
  /** Removes the picture of a deleted screenshot; absent pictures are no error. */
  deleteImage(id: string): Promise<void>;
}
