import { downloadDir, exists, join, save, writeFile } from '../bridge/index.ts';
import { downloadFileName, makeExportFileName, nextFreeFileName } from './exportFileName.ts';
import { loadExportFormat } from './exportFormat.ts';
import { exportImageBytes, type ExportedScreenshot } from './exportImageBytes.ts';
import type { ExportStage } from './stageExport.ts';

/**
 * Save As: the picture is rendered first, then the save dialog proposes the Downloads folder.
 * True when a file was written, false when the dialog was cancelled.
 */
export async function saveScreenshotAs(stage: ExportStage, screenshot: ExportedScreenshot): Promise<boolean> {
  try {
    const format = await loadExportFormat();
    const bytes = await exportImageBytes(stage, screenshot, format);
    const defaultPath = await join(await downloadDir(), makeExportFileName('tarnscreenshot', format.format));
    const path = await save({
      defaultPath,
      filters: [{ name: `${format.format.toUpperCase()} Image`, extensions: [format.format] }],
    });
    if (path === null || path === undefined) return false;
    await writeFile(path, bytes);
    return true;
  } catch (error) {
    console.error('Failed to save file:', error);
    throw error;
  }
}

// One download at a time, so two quick ones cannot both take the same free name.
let downloads: Promise<unknown> = Promise.resolve();

/**
 * Download: written into the Downloads folder without a dialog, under the screenshot's name made
 * one safe file name, or the next free one ("name-2.png", …) so no other file is replaced.
 */
export function downloadScreenshot(stage: ExportStage, name: string, screenshot: ExportedScreenshot): Promise<string> {
  const run = downloads.then(async () => {
    try {
      const format = await loadExportFormat();
      const bytes = await exportImageBytes(stage, screenshot, format);
      const folder = await downloadDir();
      const fileName = await nextFreeFileName(downloadFileName(name, format.format), async (candidate) =>
        exists(await join(folder, candidate)),
      );
      const path = await join(folder, fileName);
      await writeFile(path, bytes);
      return path;
    } catch (error) {
      console.error('Failed to download:', error);
      throw error;
    }
  });
  downloads = run.catch(() => undefined);
  return run;
}
