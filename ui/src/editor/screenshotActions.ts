import type { Screenshot } from '../shared/screenshot.ts';
import { describeError } from '../shared/describeError.ts';
import type { Annotation, StageRef } from '../shared/annotation/types.ts';
import { copyImageToClipboard } from './clipboardImage.ts';
import { renderedCopyOf } from './renderedCopy.ts';
import type { WrittenBy } from './downloadNotices.ts';
import { downloadScreenshot, saveScreenshotAs } from './saveScreenshot.ts';
import { asExportStage, exportCaptureImage, PICTURE_NOT_READY_TEXT } from './stageExport.ts';

/** What the toolbar's copy, save, download and delete read and use. */
export interface ScreenshotActionDeps {
  activeScreenshot: Screenshot | null;
  annotations: Annotation[];
  stageRef: StageRef | null;
  showMessage(text: string): void;
  /** Tells where a Download or Save As went. */
  showWritten(path: string, by: WrittenBy): void;
  ask(message: string, options: { title: string; kind: 'warning' }): Promise<boolean>;
  deleteScreenshot(id: string): void;
}

// The record exports decide by: the active screenshot with the editor's current list.
const withCurrentAnnotations = (shot: Screenshot, annotations: Annotation[]): Screenshot => ({ ...shot, annotations });

/** Puts the active screenshot on the clipboard: its own bytes when nothing is drawn, else the rendering. */
export async function copyActiveScreenshot(deps: ScreenshotActionDeps): Promise<void> {
  const shot = deps.activeScreenshot;
  if (!shot) return;
  const annotated = deps.annotations.length > 0;
  const stage = asExportStage(deps.stageRef?.current);
  if (!stage && (annotated || (!shot.dataUrl && !shot.originalBytes && !shot.originalFilePath))) {
    deps.showMessage('No screenshot to copy');
    return;
  }
  try {
    // Drawn and encoded already by the copy that followed the last edit: offered at once.
    const rendered = annotated && stage ? renderedCopyOf(shot.id, deps.annotations) : null;
    if (rendered) {
      await copyImageToClipboard({ dataUrl: '', pngBytes: rendered });
      console.log('Screenshot copied to clipboard');
      return;
    }
    let dataUrl = annotated || !shot.dataUrl ? '' : shot.dataUrl;
    if (dataUrl === '' && stage) dataUrl = exportCaptureImage(stage, shot);
    if (dataUrl === '') throw new Error(PICTURE_NOT_READY_TEXT);
    await copyImageToClipboard({
      dataUrl,
      ...(!annotated && { pngBytes: shot.originalBytes, sourceFilePath: shot.originalFilePath }),
    });
    console.log('Screenshot copied to clipboard');
  } catch (error) {
    console.error('Copy failed:', error);
    deps.showMessage(`Failed to copy screenshot: ${describeError(error)}`);
  }
}

export async function saveActiveScreenshot(deps: ScreenshotActionDeps): Promise<void> {
  const stage = asExportStage(deps.stageRef?.current);
  const shot = deps.activeScreenshot;
  if (!stage || !shot) {
    deps.showMessage('No screenshot to save');
    return;
  }
  try {
    const path = await saveScreenshotAs(stage, withCurrentAnnotations(shot, deps.annotations));
    if (path === null) return;
    console.log('Screenshot saved successfully');
    deps.showWritten(path, 'save');
  } catch (error) {
    deps.showMessage(`Failed to save screenshot: ${describeError(error)}`);
  }
}

export async function downloadActiveScreenshot(deps: ScreenshotActionDeps): Promise<void> {
  const stage = asExportStage(deps.stageRef?.current);
  const shot = deps.activeScreenshot;
  if (!stage || !shot) {
    deps.showMessage('No screenshot to download');
    return;
  }
  try {
    const path = await downloadScreenshot(stage, withCurrentAnnotations(shot, deps.annotations));
    console.log('Screenshot downloaded');
    deps.showWritten(path, 'download');
  } catch (error) {
    deps.showMessage(`Failed to download screenshot: ${describeError(error)}`);
  }
}

/** Asks first; a failure of the ask dialog itself is left to the page's handler of unhandled failures. */
export async function deleteActiveScreenshot(deps: ScreenshotActionDeps): Promise<void> {
  const shot = deps.activeScreenshot;
  if (!shot) return;
  const confirmed = await deps.ask(`Delete screenshot "${shot.name}"?`, { title: 'Confirm Delete', kind: 'warning' });
  if (confirmed) deps.deleteScreenshot(shot.id);
}
