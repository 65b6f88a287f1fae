import type { Annotation } from './annotation/types.ts';

/** One monitor's rectangle inside a picture of several monitors stacked into one. */
export interface CapturePage {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** One capture in the main page. Records are replaced, never changed in place. */
export interface Screenshot {
  id: string;
  name: string;
  /** Where the editor loads the picture from: an object URL, a data URL or a file URL. */
  dataUrl: string;
  /** PNG data URL of the library thumbnail, once one has been made. */
  thumbnailDataUrl?: string;
  /** Milliseconds since the epoch. */
  timestamp: number;
  width: number;
  height: number;
  captureMode?: string;
  capturePlatform?: string;
  /** Image-local: relative to the picture's top-left corner, in picture pixels. */
  annotations: Annotation[];
  /** The temporary capture file first, the library's own copy once written. */
  originalFilePath?: string;
  /** The PNG bytes of a capture that arrived as data. */
  originalBytes?: Uint8Array;
  pages?: CapturePage[];
}

/** A record as handed to `addScreenshot`: annotations may be left out. */
export type NewScreenshot = Omit<Screenshot, 'annotations'> & { annotations?: Annotation[] };
