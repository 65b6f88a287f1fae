import { convertFileSrc } from '../bridge/index.ts';
import { autoSaveCapture, savedByBackEnd } from '../capture/autoSave.ts';
import { annotationsFromCapture, defaultCanvasSize } from '../editor/placement.ts';
import type { Annotation } from '../editor/types.ts';
import { showErrorBox } from '../capture/showErrorBox.ts';
import { captureDataBytes, isPictureSize, looksLikePicture, pngObjectUrl, screenshotName } from './captureData.ts';
import { readIntakeRecord } from './intakeRecord.ts';
import type { CapturePage, NewScreenshot } from './screenshot.ts';

export interface OutsideWorkspaceIntakeDeps {
  addScreenshot(screenshot: NewScreenshot): void;
  /** Shows the workspace and restores the main window. */
  showCapture(): void;
}

type Payload = Record<string, unknown>;

/**
 * Takes in a capture result while the library or settings view is shown: the record gets the
 * picture, size, pages and the quick editor's annotations, no capture mode and no platform. It is
 * saved automatically like a capture taken in the workspace; the back end has copied it already.
 */
export function acceptOutsideWorkspaceCapture(payload: unknown, source: string, deps: OutsideWorkspaceIntakeDeps): void {
  const p: Payload = typeof payload === 'object' && payload !== null ? (payload as Payload) : {};
  const { width, height } = p;
  if (!isPictureSize(width) || !isPictureSize(height)) {
    console.error(`Capture result was invalid while ${source} completed outside workspace:`, payload);
    return;
  }
  const now = new Date();
  // Kept in the library's intake by the back end: the entry is the one its record makes.
  const kept = readIntakeRecord(p.intake);
  const base = {
    id: kept?.id ?? crypto.randomUUID(),
    name: kept?.name ?? screenshotName(now),
    timestamp: kept?.timestamp ?? now.getTime(),
    ...(kept?.captureMode !== undefined && { captureMode: kept.captureMode }),
    ...(kept?.capturePlatform !== undefined && { capturePlatform: kept.capturePlatform }),
    width,
    height,
    // The quick editor's hand-off carries its annotations; dropping them here would lose the user's work.
    annotations: annotationsOf(p, width, height),
    ...(Array.isArray(p.pages) && { pages: p.pages as CapturePage[] }),
  };
  const finish = (screenshot: NewScreenshot) => {
    if (!savedByBackEnd(p)) void autoSaveCapture(screenshot, screenshot.originalBytes);
    deps.addScreenshot(screenshot);
    if (p.suppressMainWindowRestore !== true) deps.showCapture();
  };

  if (typeof p.path === 'string' && p.path !== '') {
    finish({ ...base, dataUrl: convertFileSrc(p.path), originalFilePath: p.path });
    return;
  }
  if (p.data === undefined || p.data === null) {
    console.error(`Capture result was missing image data while ${source} completed outside workspace:`, payload);
    return;
  }
  const bytes = captureDataBytes(p.data);
  if (!bytes || bytes.length === 0) {
    console.error(`Capture result was invalid while ${source} completed outside workspace:`, payload);
    return;
  }
  if (!looksLikePicture(bytes)) {
    console.error(`Capture result was not a picture while ${source} completed outside workspace:`, payload);
    showErrorBox('Capture failed: the image data is not a picture.');
    return;
  }
  finish({ ...base, dataUrl: pngObjectUrl(bytes), originalBytes: bytes });
}

function annotationsOf(p: Payload, width: number, height: number): Annotation[] {
  const list = Array.isArray(p.annotations) ? (p.annotations as Annotation[]) : undefined;
  return annotationsFromCapture(list, p.annotationCoordinateSpace, width, height, defaultCanvasSize);
}
