import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Screenshot } from '../shared/screenshot.ts';
import { createSingleFlight } from '../shared/singleFlight.ts';
import { copyImageToClipboard, dataUrlToBytes } from '../editor/clipboardImage.ts';
import { rememberRenderedCopy } from '../editor/renderedCopy.ts';
import { asExportStage, exportCaptureImage, exportThumbnail } from '../editor/stageExport.ts';
import type { Annotation, StageRef } from '../shared/annotation/types.ts';
import { THUMBNAIL_ENCODING, THUMBNAIL_WIDTH } from '../library/thumbnailFormat.ts';
import { capturePolicy } from '../shared/capturePolicy.ts';
import { CLIPBOARD_QUIET_MS, createEditSchedule } from './editSchedule.ts';
import { nextFrame } from './nextFrame.ts';

/** Least time between two renders started by the end of a drag or transform. */
const INTERACTION_RENDER_GAP_MS = 90;
/** Longest quiet time of the clipboard, whatever its copies cost. */
export const CLIPBOARD_QUIET_MAX_MS = 1500;

/**
 * The clipboard's quiet time after an edit: at least the usual one, and as long as the last copy
 * took. A copy of a large picture costs the better part of a second of the page's time, so edits
 * that come faster than that are copied together once they stop, not one whole picture each.
 */
export function clipboardQuietMs(lastCopyMs: number): number {
  return Math.min(CLIPBOARD_QUIET_MAX_MS, Math.max(CLIPBOARD_QUIET_MS, Math.round(lastCopyMs)));
}

export interface EditSyncInput {
  activeScreenshot: Screenshot | null;
  annotations: Annotation[];
  /** The active screenshot's picture once the canvas has loaded it. */
  image: unknown;
  stageRef: StageRef | null;
  isInteractionLocked(): boolean;
  updateScreenshotThumbnail(id: string, dataUrl: string): void;
}

/**
 * Keeps the clipboard and the library thumbnail in step with the edits of the active screenshot:
 * the annotated picture is copied 80 ms (or as long as the last copy took, up to 1.5 s) and the
 * thumbnail rendered 90 ms after the last edit,
 * each job one at a time with one follow-up run; a screenshot without a thumbnail gets its first
 * one after the platform's wait, and the end of a drag or transform renders one at once.
 */
export function useEditSync(input: EditSyncInput): { handleAnnotationInteraction(): void } {
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });
  const activeId = () => latest.current.activeScreenshot?.id;

  const [thumbnailJob] = useState(() =>
    createSingleFlight(
      async () => {
        const { activeScreenshot: shot, image, stageRef, isInteractionLocked } = latest.current;
        if (isInteractionLocked() || !shot || !image || !(shot.width > 0 && shot.height > 0)) return;
        const stage = asExportStage(stageRef?.current);
        if (!stage) return;
        await nextFrame();
        // The stage shows another screenshot now; its picture must not become this one's thumbnail.
        if (activeId() !== shot.id) return;
        const dataUrl = exportThumbnail(stage, shot, THUMBNAIL_WIDTH, THUMBNAIL_ENCODING);
        if (!dataUrl) throw new Error('the stage could not be read back');
        latest.current.updateScreenshotThumbnail(shot.id, dataUrl);
      },
      (error) => console.error('Live thumbnail sync failed:', error),
    ),
  );
  // An edit made while the screenshot's picture is still loading: copied once it is shown, never
  // onto another screenshot's pixels.
  const copyWhenShown = useRef<string | null>(null);
  // How long the last copy took, from its export to the clipboard's answer.
  const lastCopyMs = useRef(0);
  const [clipboardJob] = useState(() =>
    createSingleFlight(
      async () => {
        const { activeScreenshot: shot, stageRef, image } = latest.current;
        const stage = asExportStage(stageRef?.current);
        if (!shot || !stage) return;
        if (!image) {
          copyWhenShown.current = shot.id;
          return;
        }
        await nextFrame();
        // Opening another screenshot is no edit: its picture does not go to the clipboard.
        if (activeId() !== shot.id) return;
        const drawn = latest.current.annotations;
        const started = performance.now();
        const dataUrl = exportCaptureImage(stage, shot);
        const bytes = dataUrlToBytes(dataUrl);
        rememberRenderedCopy(shot.id, drawn, bytes);
        try {
          await copyImageToClipboard({ dataUrl, pngBytes: bytes });
        } finally {
          lastCopyMs.current = performance.now() - started;
        }
      },
      (error) => console.error('Auto clipboard sync after edit failed:', error),
    ),
  );
  const [schedule] = useState(() =>
    createEditSchedule({
      isInteractionLocked: () => latest.current.isInteractionLocked(),
      clipboardQuietMs: () => clipboardQuietMs(lastCopyMs.current),
      startClipboardJob: () => clipboardJob.run(),
      startThumbnailJob: () => thumbnailJob.run(),
    }),
  );
  useEffect(
    () => () => {
      schedule.dispose();
      thumbnailJob.dispose();
      clipboardJob.dispose();
    },
    [schedule, thumbnailJob, clipboardJob],
  );

  const { activeScreenshot, annotations, image } = input;
  const id = activeScreenshot?.id ?? null;
  const seen = useRef<{ id: string | null; annotations: Annotation[] | undefined; image: unknown }>({ id: null, annotations: undefined, image: null });
  useEffect(() => {
    const listChanged = seen.current.annotations !== undefined && seen.current.annotations !== annotations;
    const pictureLoaded = Boolean(image) && seen.current.image !== image;
    const replaced = Boolean(seen.current.image) && seen.current.id === id;
    const pictureNews = pictureLoaded && (replaced || !latest.current.activeScreenshot?.thumbnailDataUrl);
    seen.current = { id, annotations, image };
    schedule.changed({ activeId: id, listChanged, pictureLoaded, pictureNews });
    if (copyWhenShown.current !== null && copyWhenShown.current !== id) copyWhenShown.current = null;
    if (pictureLoaded && copyWhenShown.current === id) {
      copyWhenShown.current = null;
      clipboardJob.run();
    }
  }, [id, annotations, image, schedule, clipboardJob]);

  const captureMode = activeScreenshot?.captureMode;
  const hasThumbnail = Boolean(activeScreenshot?.thumbnailDataUrl);
  useEffect(() => {
    if (id === null || !image || hasThumbnail) return;
    const timer = setTimeout(() => thumbnailJob.run(), capturePolicy.getThumbnailDelayMs({ captureMode }));
    return () => clearTimeout(timer);
  }, [id, captureMode, hasThumbnail, image, thumbnailJob]);

  const lastInteractionRender = useRef(-Infinity);
  const handleAnnotationInteraction = useCallback(() => {
    const { activeScreenshot: shot, isInteractionLocked } = latest.current;
    if (!shot || isInteractionLocked()) return;
    const now = performance.now();
    if (now - lastInteractionRender.current < INTERACTION_RENDER_GAP_MS) return;
    lastInteractionRender.current = now;
    thumbnailJob.run();
  }, [thumbnailJob]);

  return { handleAnnotationInteraction };
}
