import { invoke, join, readFile, remove, tempDir } from '../bridge/index.ts';
import type { ImageFormat } from '../settings/appSettings.ts';

// The back end's own folder for capture files, which the page may read and remove.
const SCRATCH_FOLDER = 'tarn-screenshot-captures';

// The back end takes whole percents; a stored 55.5 or 250 must not make the encode fail.
const wholePercent = (quality: number) => Math.round(Math.min(100, Math.max(1, Number.isFinite(quality) ? quality : 100)));

/**
 * The picture re-encoded in `format` by the back end's codecs, for when the web view's canvas
 * cannot encode it. The back end writes the file into its capture folder; it is read back and
 * removed.
 */
export async function encodeWithBackEnd(png: Uint8Array, format: ImageFormat, qualityPercent: number): Promise<Uint8Array> {
  const dir = await join(await tempDir(), SCRATCH_FOLDER);
  const written = await invoke<string>('auto_save_image', {
    sourcePath: null,
    bytes: png,
    dir,
    fileStem: `export-${crypto.randomUUID()}`,
    format,
    quality: wholePercent(qualityPercent),
  });
  try {
    return await readFile(written);
  } finally {
    remove(written).catch((error: unknown) => console.warn('Failed to remove encoded export file:', error));
  }
}
