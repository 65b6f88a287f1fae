import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Screenshot } from '../app/screenshot.ts';
import { createSingleFlight } from '../app/singleFlight.ts';
import { asExportStage, exportThumbnail } from '../editor/stageExport.ts';
import type { StageRef } from '../editor/types.ts';
import { capturePolicy } from './capturePolicy.ts';
import { nextFrame } from './nextFrame.ts';

const THUMBNAIL_WIDTH = 360;
/** Least time between two renders started by the end of a drag or transform. */
const INTERACTION_RENDER_GAP_MS = 90;

export interface ThumbnailSyncInput {
  activeScreenshot: Screenshot | null;
  /** The active screenshot's picture once the canvas has loaded it. */
  image: unknown;
  stageRef: StageRef | null;
  isInteractionLocked(): boolean;
  updateScreenshotThumbnail(id: string, dataUrl: string): void;
}

/**
 * Renders the active screenshot's library thumbnail from the stage: first after the platform's
 * wait for a screenshot that has none, and at the end of each drag or transform.
 */
export function useThumbnailSync(input: ThumbnailSyncInput): { handleAnnotationInteraction(): void } {
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });

  const [job] = useState(() =>
    createSingleFlight(
      async () => {
        const { activeScreenshot: shot, image, stageRef, isInteractionLocked } = latest.current;
        if (isInteractionLocked() || !shot || !image || !(shot.width > 0 && shot.height > 0)) return;
        const stage = asExportStage(stageRef?.current);
        if (!stage) return;
        await nextFrame();
        // The stage shows another screenshot now; its picture must not become this one's thumbnail.
        if (latest.current.activeScreenshot?.id !== shot.id) return;
        const dataUrl = exportThumbnail(stage, THUMBNAIL_WIDTH);
        if (!dataUrl) throw new Error('the stage could not be read back');
        latest.current.updateScreenshotThumbnail(shot.id, dataUrl);
      },
      (error) => console.error('Live thumbnail sync failed:', error),
    ),
  );
  useEffect(() => () => job.dispose(), [job]);

  const { activeScreenshot, image } = input;
  const id = activeScreenshot?.id;
  const captureMode = activeScreenshot?.captureMode;
  const hasThumbnail = Boolean(activeScreenshot?.thumbnailDataUrl);
  useEffect(() => {
    if (id === undefined || !image || hasThumbnail) return;
    const timer = setTimeout(() => job.run(), capturePolicy.getThumbnailDelayMs({ captureMode }));
    return () => clearTimeout(timer);
  }, [id, captureMode, hasThumbnail, image, job]);

  const lastInteractionRender = useRef(-Infinity);
  const handleAnnotationInteraction = useCallback(() => {
    const { activeScreenshot: shot, isInteractionLocked } = latest.current;
    if (!shot || isInteractionLocked()) return;
    const now = performance.now();
    if (now - lastInteractionRender.current < INTERACTION_RENDER_GAP_MS) return;
    lastInteractionRender.current = now;
    job.run();
  }, [job]);

  return { handleAnnotationInteraction };
}
