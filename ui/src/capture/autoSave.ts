import { invoke } from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { loadCaptureSettings } from '../settings/appSettings.ts';
import { reportAutoSaveFailure } from './autoSaveFailures.ts';
import { captureFileStem } from './captureFileStem.ts';

// The back end takes the quality as a whole percent; a stored 55.5 or 250 must not make every save fail.
function wholePercent(quality: number): number {
  return Math.round(Math.min(100, Math.max(1, quality)));
}

/** Whether the back end saved the capture it took into the automatic-save folder already. */
export function savedByBackEnd(payload: Record<string, unknown>): boolean {
  return typeof payload.autoSavedPath === 'string' && payload.autoSavedPath !== '';
}

/**
 * Saves a new capture into the automatic-save folder when the settings ask for it. Never fails:
 * a failure is logged and shown in the banner, once for each cause.
 */
export async function autoSaveCapture(
  screenshot: Pick<Screenshot, 'timestamp' | 'originalFilePath'>,
  bytes: Uint8Array | undefined,
): Promise<void> {
  try {
    const settings = await loadCaptureSettings();
    if (settings.autoSave !== true || settings.savePath === '') return;
    await invoke('auto_save_image', {
      sourcePath: bytes ? null : (screenshot.originalFilePath ?? null),
      bytes: bytes ?? null,
      dir: settings.savePath,
      fileStem: captureFileStem(screenshot.timestamp),
      format: settings.imageFormat,
      quality: wholePercent(settings.imageQuality),
    });
  } catch (error) {
    console.warn('Auto-save failed:', error);
    reportAutoSaveFailure(error);
  }
}
