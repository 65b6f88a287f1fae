import type { Screenshot } from './screenshot.ts';

/** Timing and clipboard rules of the platform the page runs for. */
export interface PlatformCapturePolicy {
  /** Stored as `capturePlatform` of new screenshots. */
  platform: string;
  /** Wait before the first thumbnail of a screenshot that has none. */
  getThumbnailDelayMs(screenshot: { captureMode?: string | undefined }): number;
  /** Quiet time before the library is written after a change. */
  getLibrarySyncDelayMs(newest: Screenshot | undefined, fallbackMs: number): number;
  /** Whether a new screenshot is added only after its first clipboard copy has ended. */
  shouldAwaitInitialClipboardCopy: boolean;
}

export const capturePolicy: PlatformCapturePolicy = {
  platform: 'windows',
  // A stitched scrolling picture is large; its thumbnail waits until the canvas has settled.
  getThumbnailDelayMs: (screenshot) => (screenshot.captureMode === 'scrolling' ? 1800 : 400),
  getLibrarySyncDelayMs: (_newest, fallbackMs) => fallbackMs,
  shouldAwaitInitialClipboardCopy: true,
};
