import { invoke } from '../../bridge/index.ts';
import { captureDataBytes } from '../../shared/captureData.ts';
import type { CapturableWindow } from './capturableWindow.ts';
import { failedAsMinimized } from './minimizedWindow.ts';

export type PreviewState =
  | { status: 'loading' }
  | { status: 'ready'; url: string; width: number; height: number }
  | { status: 'error' }
  | { status: 'minimized' };

/** Only the first windows of the list get a live preview. */
export const PREVIEW_LIMIT = 36;
/** Preview captures running at the same time. */
export const PREVIEW_WORKERS = 3;

export interface PreviewDeps {
  /** False once the list this run belongs to was refreshed or closed. */
  isCurrent(): boolean;
  makeUrl(bytes: Uint8Array): string;
  releaseUrl(url: string): void;
  setPreview(id: number, state: PreviewState): void;
}

async function capturePreview(win: CapturableWindow): Promise<{ bytes: Uint8Array; width: number; height: number }> {
  const reply = await invoke<{ data?: unknown; width: number; height: number } | null>('capture_window', { windowId: win.id, preview: true });
  if (reply?.data === undefined || reply.data === null) throw new Error('Preview capture did not return image data');
  const bytes = captureDataBytes(reply.data);
  if (!bytes || bytes.length === 0) throw new Error('Preview capture returned invalid image data');
  return { bytes, width: reply.width, height: reply.height };
}

/** Captures the previews of the first windows, a few at a time, in list order; stops when the run is superseded. */
export async function loadWindowPreviews(windows: readonly CapturableWindow[], deps: PreviewDeps): Promise<void> {
  const queue = windows.slice(0, PREVIEW_LIMIT);
  let next = 0;
  const worker = async () => {
    while (next < queue.length && deps.isCurrent()) {
      const win = queue[next++] as CapturableWindow;
      try {
        const { bytes, width, height } = await capturePreview(win);
        const url = deps.makeUrl(bytes);
        if (!deps.isCurrent()) {
          deps.releaseUrl(url);
          return;
        }
        deps.setPreview(win.id, { status: 'ready', url, width, height });
      } catch (error) {
        console.warn(`Failed to capture preview for window ${win.id}:`, error);
        if (deps.isCurrent()) deps.setPreview(win.id, { status: failedAsMinimized(error) ? 'minimized' : 'error' });
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(PREVIEW_WORKERS, queue.length) }, worker));
}
