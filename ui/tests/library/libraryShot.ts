import type { Screenshot } from '../../src/shared/screenshot.ts';

/** The first bytes of a PNG: enough for the library, which stores pictures as they are. */
export const PNG = new Uint8Array([137, 80, 78, 71]);

/** A screenshot as the store holds it, with its picture bytes unless told otherwise. */
export const shot = (id: string, extra: Partial<Screenshot> = {}, withBytes = true): Screenshot => ({
  id,
  name: `Screenshot ${id}`,
  dataUrl: `blob:tarn/${id}`,
  timestamp: 10,
  width: 4,
  height: 3,
  annotations: [],
  ...(withBytes && { originalBytes: PNG }),
  ...extra,
});
