import { convertFileSrc } from '../bridge/index.ts';
import { captureDataBytes, isCompleteScreenshot, isPictureSize, looksLikePicture, pngObjectUrl, screenshotName } from '../shared/captureData.ts';
import { readIntakeRecord } from '../shared/intakeRecord.ts';
import type { CapturePage, NewScreenshot } from '../shared/screenshot.ts';
import { annotationsFromCapture } from '../shared/annotation/placement.ts';
import type { Annotation, Size } from '../shared/annotation/types.ts';
import { decodeAhead, decodeStarted } from '../shared/pictureDecode.ts';
import { capturePolicy } from '../shared/capturePolicy.ts';
import { captureModeFromSource } from './captureSource.ts';
import { savedByBackEnd } from './autoSave.ts';
import { announceCaptureArrival } from '../shared/captureIntakes.ts';
import { finishCapture } from './finishCapture.ts';
import { showErrorBox } from '../shared/showErrorBox.ts';

/**
 * What the page's one capture intake needs from the view it arrives in. Every capture takes the
 * same road whichever view is shown; only how it is brought into view differs.
 */
export interface CaptureIntakeDeps {
  /** The canvas area's current size, where a capture's stage-placed annotations are taken from. */
  dimensions: Size;
  addScreenshot(screenshot: NewScreenshot): void;
  /** Brings the new capture into view: the main window restored, the workspace shown. */
  showCapture(): void;
}

type Payload = Record<string, unknown>;

const ms = (from: number, to: number) => (to - from).toFixed(1);

function reject(consoleText: string, payload: unknown, boxText: string): void {
  console.error(consoleText, payload);
  showErrorBox(boxText);
}

/**
 * Takes in a capture result (data form, path form, or the quick editor's hand-off), makes its
 * screenshot and finishes it. Invalid results are refused with a message box.
 */
export async function acceptCapturePayload(payload: unknown, source: string, deps: CaptureIntakeDeps): Promise<void> {
  const started = performance.now();
  const p: Payload = typeof payload === 'object' && payload !== null ? (payload as Payload) : {};
  const { width, height } = p;
  if (!isPictureSize(width) || !isPictureSize(height)) {
    reject('Capture returned invalid dimensions:', payload, 'Capture failed: invalid image dimensions.');
    return;
  }
  const restore = () => {
    if (p.suppressMainWindowRestore !== true) deps.showCapture();
  };
  const options = {
    skipInitialClipboardCopy: p.skipInitialClipboardCopy === true,
    alreadySaved: savedByBackEnd(p),
  };
  // Kept in the library's intake by the back end: the entry is the one its record makes.
  const kept = readIntakeRecord(p.intake);
  const base = () => {
    const now = new Date();
    const captureMode = kept?.captureMode ?? captureModeFromSource(source);
    return {
      id: kept?.id ?? crypto.randomUUID(),
      name: kept?.name ?? screenshotName(now),
      timestamp: kept?.timestamp ?? now.getTime(),
      width,
      height,
      ...(captureMode && { captureMode }),
      capturePlatform: capturePolicy.platform,
      ...(Array.isArray(p.pages) && { pages: p.pages as CapturePage[] }),
      annotations: annotationsOf(p, width, height, deps.dimensions),
      // The quick editor's, drawn with its annotations: the store makes no first one for those.
      ...(typeof p.thumbnailDataUrl === 'string' && p.thumbnailDataUrl.startsWith('data:image/') && { thumbnailDataUrl: p.thumbnailDataUrl }),
    };
  };

  if (typeof p.path === 'string' && p.path !== '') {
    restore();
    const screenshot: NewScreenshot = { ...base(), dataUrl: convertFileSrc(p.path), originalFilePath: p.path };
    console.log(`[capture/${source}] frontend file_preview size=${width}x${height} preview_ready=${ms(started, performance.now())}ms`);
    await finishCapture(screenshot, source, undefined, options, deps.addScreenshot);
    return;
  }
  if (p.data === undefined || p.data === null) {
    reject('Capture returned no image payload:', payload, 'Capture failed: missing image data.');
    return;
  }
  const bytes = captureDataBytes(p.data);
  const decoded = performance.now();
  if (!bytes || bytes.length === 0) {
    reject('Capture returned invalid/empty bytes:', payload, 'Capture failed: received empty image data.');
    return;
  }
  if (!looksLikePicture(bytes)) {
    reject('Capture returned data that is not a picture:', payload, 'Capture failed: the image data is not a picture.');
    return;
  }
  const dataUrl = pngObjectUrl(bytes);
  const screenshot: NewScreenshot = { ...base(), dataUrl, originalBytes: bytes };
  // Its picture goes to disk while it is decoded and copied.
  announceCaptureArrival(screenshot);
  // Decoded while the editor builds its scene, ready for it to show.
  const decode = decodeAhead(dataUrl, bytes);
  if (decode) await decodeStarted(decode);
  const blobbed = performance.now();
  restore();
  console.log(
    `[capture/${source}] frontend bytes=${bytes.length} size=${width}x${height} decode_bytes=${ms(started, decoded)}ms blob=${ms(decoded, blobbed)}ms preview_ready=${ms(started, performance.now())}ms`,
  );
  await finishCapture(screenshot, source, bytes, options, deps.addScreenshot);
}

// Screenshots keep their annotations image-local, so the quick editor's list is taken as it is.
function annotationsOf(p: Payload, width: number, height: number, dimensions: Size): Annotation[] {
  const list = Array.isArray(p.annotations) ? (p.annotations as Annotation[]) : undefined;
  return annotationsFromCapture(list, p.annotationCoordinateSpace, width, height, dimensions);
}

/**
 * Takes in a finished screenshot handed over whole (the scrolling hand-over's "screenshot-captured"):
 * shown, saved automatically and copied like every other capture.
 */
export async function acceptCapturedScreenshot(detail: unknown, deps: CaptureIntakeDeps): Promise<void> {
  if (!isCompleteScreenshot(detail)) {
    console.error('Invalid screenshot-captured payload:', detail);
    return;
  }
  const source = typeof detail.captureMode === 'string' ? detail.captureMode : 'capture';
  deps.showCapture();
  await finishCapture(detail, source, captureDataBytes(detail.originalBytes), {}, deps.addScreenshot);
}
