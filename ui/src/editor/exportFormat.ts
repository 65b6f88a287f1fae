import { exportQuality, imageMimeType, loadCaptureSettings, type ImageFormat } from '../settings/appSettings.ts';
import type { ExportEncoding } from './stageExport.ts';

export interface ExportFormat {
  /** Also the file extension. */
  format: ImageFormat;
  encode: ExportEncoding;
  /** The settings' quality in percent as stored, for the back end's encoders. */
  qualityPercent: number;
}

/** The picture format of saved files, from the settings; never fails (PNG then). */
export async function loadExportFormat(): Promise<ExportFormat> {
  const { imageFormat, imageQuality } = await loadCaptureSettings();
  return exportFormatOf(imageFormat, imageQuality);
}

/** A format with the quality in percent that the settings give. */
export function exportFormatOf(format: ImageFormat, qualityPercent: number): ExportFormat {
  const quality = exportQuality(format, qualityPercent);
  return {
    format,
    encode: { mimeType: imageMimeType(format), ...(quality !== undefined && { quality }) },
    qualityPercent,
  };
}
