import { ask, downloadDir, exists, join, save, writeFile } from '../bridge/index.ts';
import { fileFailureCause, readyDownloadFolder, SAVE_DIALOG_TITLE } from './downloadFolder.ts';
import { makeExportFileName, nextFreeFileName, savedFileTarget } from './exportFileName.ts';
import { exportFormatOf, loadExportFormat } from './exportFormat.ts';
import { exportImageBytes, type ExportedScreenshot } from './exportImageBytes.ts';
import type { ExportStage } from './stageExport.ts';

/**
 * Save As: the picture is rendered first, then the save dialog proposes the Downloads folder.
 * The file is written in the format its name asks for; a name without a picture format's
 * extension gets the configured one's. Answers where the file was written, or null when the
 * dialog was cancelled.
 */
export async function saveScreenshotAs(stage: ExportStage, screenshot: ExportedScreenshot): Promise<string | null> {
  try {
    const format = await loadExportFormat();
    let bytes = await exportImageBytes(stage, screenshot, format);
    // Without the folder the dialog would open wherever the program was started.
    const folder = await readyDownloadFolder().catch(() => downloadDir());
    const defaultPath = await join(folder, makeExportFileName('tarnscreenshot', format.format));
    const path = await save({
      title: SAVE_DIALOG_TITLE,
      defaultPath,
      filters: [{ name: `${format.format.toUpperCase()} Image`, extensions: [format.format] }],
    });
    if (path === null || path === undefined) return null;
    const target = savedFileTarget(path, format.format);
    // The dialog asked about replacing the name typed, not the one with the extension added.
    if (target.path !== path && (await exists(target.path))) {
      const name = target.path.slice(target.path.lastIndexOf('/') + 1);
      const replace = await ask(`A file named "${name}" already exists. Do you want to replace it?`, {
        title: SAVE_DIALOG_TITLE,
        kind: 'warning',
        okLabel: 'Replace',
      });
      if (!replace) return null;
    }
    if (target.format !== format.format) {
      bytes = await exportImageBytes(stage, screenshot, exportFormatOf(target.format, format.qualityPercent));
    }
    await writeFile(target.path, bytes);
    return target.path;
  } catch (error) {
    console.error('Failed to save file:', error);
    throw error;
  }
}

// One download at a time, so two quick ones cannot both take the same free name.
let downloads: Promise<unknown> = Promise.resolve();

/**
 * Download: written into the Downloads folder without a dialog, under the name Save As proposes
 * ("tarnscreenshot_" and the date and time), or the next free one ("…-2.png", …) so no other file
 * is replaced. Answers where it went.
 */
export function downloadScreenshot(stage: ExportStage, screenshot: ExportedScreenshot): Promise<string> {
  const run = downloads.then(async () => {
    try {
      const format = await loadExportFormat();
      const bytes = await exportImageBytes(stage, screenshot, format);
      const folder = await readyDownloadFolder();
      const fileName = await nextFreeFileName(makeExportFileName('tarnscreenshot', format.format), async (candidate) =>
        exists(await join(folder, candidate)),
      );
      const path = await join(folder, fileName);
      try {
        await writeFile(path, bytes);
      } catch (failure) {
        throw new Error(`Could not write ${path}: ${fileFailureCause(failure)}`);
      }
      return path;
    } catch (error) {
      console.error('Failed to download:', error);
      throw error;
    }
  });
  downloads = run.catch(() => undefined);
  return run;
}
