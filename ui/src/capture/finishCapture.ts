import { captureDataBytes } from '../shared/captureData.ts';
import type { NewScreenshot } from '../shared/screenshot.ts';
import { copyImageToClipboard } from '../editor/clipboardImage.ts';
import { autoSaveCapture } from './autoSave.ts';
import { announceCaptureArrival, trackCaptureIntake } from '../shared/captureIntakes.ts';
import { capturePolicy } from '../shared/capturePolicy.ts';

export interface FinishCaptureOptions {
  /** The picture is on the clipboard already (the quick editor's hand-off). */
  skipInitialClipboardCopy?: boolean;
  /** The automatic save is done already (by the back end, from the bytes it took). */
  alreadySaved?: boolean;
}

const ms = (since: number) => (performance.now() - since).toFixed(1);

/** Starts the automatic save, copies the picture to the clipboard and adds the screenshot to the store. */
export async function finishCapture(
  screenshot: NewScreenshot,
  source: string,
  bytes: Uint8Array | undefined,
  options: FinishCaptureOptions,
  addScreenshot: (screenshot: NewScreenshot) => void,
): Promise<void> {
  announceCaptureArrival(screenshot);
  if (!options.alreadySaved) void autoSaveCapture(screenshot, bytes);
  if (options.skipInitialClipboardCopy) {
    console.log(`[capture/${source}] clipboard_preserved`);
    addScreenshot(screenshot);
    return;
  }
  const started = performance.now();
  const copy = copyImageToClipboard({
    dataUrl: screenshot.dataUrl,
    pngBytes: bytes ?? captureDataBytes(screenshot.dataUrl),
    sourceFilePath: screenshot.originalFilePath,
  })
    .catch((error: unknown) => console.error('Auto clipboard copy failed:', error))
    .then(() => console.log(`[capture/${source}] clipboard=${ms(started)}ms`));
  if (!capturePolicy.shouldAwaitInitialClipboardCopy) {
    addScreenshot(screenshot);
    return;
  }
  await trackCaptureIntake(copy.then(() => addScreenshot(screenshot)));
}
