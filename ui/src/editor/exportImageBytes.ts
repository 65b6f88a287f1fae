import { readFile } from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { dataUrlToBytes, mimeTypeOfDataUrl } from './clipboardImage.ts';
import { encodeWithBackEnd } from './backEndEncode.ts';
import type { ExportFormat } from './exportFormat.ts';
import { exportCaptureImage, type ExportStage } from './stageExport.ts';

/** The fields of a screenshot an export reads; `annotations` is the editor's current list. */
export type ExportedScreenshot = Pick<Screenshot, 'name' | 'width' | 'height' | 'annotations' | 'originalBytes' | 'originalFilePath'>;

export function hasAnnotations(screenshot: Pick<Screenshot, 'annotations'>): boolean {
  return (screenshot.annotations?.length ?? 0) > 0;
}

/**
 * The bytes a saved file gets: the capture's own PNG when nothing is drawn on it, else the
 * stage's rendering at the picture's pixel size in the asked format. Where the web view's canvas
 * gives another format than the one asked for (it may lack a WebP or JPEG encoder), the back
 * end's codecs encode it, so a ".webp" file never holds PNG bytes.
 */
export async function exportImageBytes(stage: ExportStage, screenshot: ExportedScreenshot, format: ExportFormat): Promise<Uint8Array> {
  if (format.format === 'png' && !hasAnnotations(screenshot)) {
    if (screenshot.originalBytes && screenshot.originalBytes.length > 0) return screenshot.originalBytes;
    if (screenshot.originalFilePath) return readFile(screenshot.originalFilePath);
  }
  const url = exportCaptureImage(stage, screenshot, format.encode);
  const bytes = dataUrlToBytes(url);
  const wanted = format.encode.mimeType ?? 'image/png';
  if (mimeTypeOfDataUrl(url) === wanted) return bytes;
  return encodeWithBackEnd(bytes, format.format, format.qualityPercent);
}
