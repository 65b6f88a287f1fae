import { convertFileSrc, invoke } from '../bridge/index.ts';
import { scrollingName } from '../shared/captureData.ts';
import { readIntakeRecord } from '../shared/intakeRecord.ts';
import { SCREENSHOT_CAPTURED_EVENT } from '../shared/pageEvents.ts';
import type { NewScreenshot } from '../shared/screenshot.ts';
import { captureIntakesSettled } from '../shared/captureIntakes.ts';
import { capturePolicy } from '../shared/capturePolicy.ts';
import { describeError } from '../shared/describeError.ts';
import { showErrorBox } from '../shared/showErrorBox.ts';
import { showWarningBox } from './showWarningBox.ts';

/** Lets the overlays disappear before the target window is looked up and scrolled. */
const AFTER_CLOSE_MS = 220;
const LOOKUP_RETRY_MS = 260;

interface CapturableWindow {
  id: number;
  title: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The clicked point in screen pixels, when the overlay named one. */
function clickedPoint(point: unknown): { clickX: number; clickY: number } | Record<string, never> {
  const p = point as { x?: unknown; y?: unknown } | null;
  if (typeof p?.x === 'number' && typeof p?.y === 'number' && Number.isInteger(p.x) && Number.isInteger(p.y)) {
    return { clickX: p.x, clickY: p.y };
  }
  return {};
}

async function windowAt(point: unknown): Promise<CapturableWindow> {
  const args = point as object;
  try {
    return await invoke<CapturableWindow>('get_window_at_point', args);
  } catch (error) {
    console.warn('Initial scroll target detection failed, retrying once...', error);
    await sleep(LOOKUP_RETRY_MS);
    return invoke<CapturableWindow>('get_window_at_point', args);
  }
}

/**
 * The click on a scrolling target: closes the overlays, finds the clicked window, runs the
 * scrolling capture and hands the stitched picture to the main page as a finished screenshot, saying
 * why the capture ended when it ended before the document did.
 * A refused overlay close ends it silently (the page counts the rejection).
 */
export async function runScrollingHandOver(point: unknown): Promise<void> {
  // The back end counts the capture as open from here to the run's end, so no other capture
  // starts while the window is looked up.
  await invoke('close_overlay_windows', { scrollingRunFollows: true });
  let runAsked = false;
  try {
    await sleep(AFTER_CLOSE_MS);
    const target = await windowAt(point);
    runAsked = true;
    const reply = await invoke<{ path?: unknown; width: number; height: number; intake?: unknown; stopMessage?: unknown }>('scrolling_capture', {
      x: target.x,
      y: target.y,
      width: target.width,
      height: target.height,
      windowId: target.id,
      // Names the capture the back end keeps in the library's intake, as it is named here.
      title: target.title,
      // The capture's focus click goes where the user clicked, not onto whatever lies elsewhere.
      ...clickedPoint(point),
    });
    if (typeof reply?.path !== 'string' || reply.path === '') throw new Error('the capture named no picture file');
    // Kept in the library's intake by the back end: the entry is the one its record makes.
    const kept = readIntakeRecord(reply.intake);
    const now = new Date();
    const screenshot: NewScreenshot = {
      id: kept?.id ?? crypto.randomUUID(),
      name: kept?.name ?? scrollingName(target.title, now),
      dataUrl: convertFileSrc(reply.path),
      timestamp: kept?.timestamp ?? now.getTime(),
      width: reply.width,
      height: reply.height,
      captureMode: 'scrolling',
      capturePlatform: capturePolicy.platform,
      originalFilePath: reply.path,
    };
    window.dispatchEvent(new CustomEvent(SCREENSHOT_CAPTURED_EVENT, { detail: screenshot }));
    // A capture that ended before the document did is kept, and the user is told why it ended:
    // once the picture is in the page, so that it stands behind the message, not an empty view.
    if (typeof reply.stopMessage === 'string' && reply.stopMessage !== '') {
      await captureIntakesSettled();
      showWarningBox(reply.stopMessage, 'Scrolling capture');
    }
  } catch (error) {
    console.error('Scrolling capture failed:', error);
    // No run comes: other captures may start again, and the message is not held for one.
    if (!runAsked) await invoke('close_overlay_windows', { scrollingRunFollows: false }).catch(() => undefined);
    showErrorBox(`Scrolling capture failed: ${describeError(error)}`);
  }
}
