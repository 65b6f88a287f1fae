import { invoke } from './core.ts';
import { listen } from './event.ts';

/** Progress of one download, in the order the host reports it. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export interface Update {
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
  /** Downloads, verifies and installs the package; on some platforms the host then ends the app. */
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
  /** Frees the host's handle of this update. */
  close(): Promise<void>;
}

export interface CheckOptions {
  /** Milliseconds the host may spend fetching the feed. */
  timeout?: number;
}

interface UpdateMetadata {
  rid: number;
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

interface ProgressPayload {
  rid: number;
  event: string;
  data?: Record<string, unknown> | null;
}

/** The page event on which the host reports the progress of every download. */
export const UPDATER_PROGRESS_EVENT = 'updater://progress';

function downloadEvent(payload: ProgressPayload): DownloadEvent | undefined {
  const data = payload.data ?? {};
  switch (payload.event) {
    case 'Started': {
      const length = data.contentLength;
      return { event: 'Started', data: typeof length === 'number' ? { contentLength: length } : {} };
    }
    case 'Progress':
      return { event: 'Progress', data: { chunkLength: typeof data.chunkLength === 'number' ? data.chunkLength : 0 } };
    case 'Finished':
      return { event: 'Finished' };
    default:
      return undefined;
  }
}

function updateOf(metadata: UpdateMetadata): Update {
  const { rid } = metadata;
  let closed = false;
  return {
    version: metadata.version,
    currentVersion: metadata.currentVersion,
    ...(typeof metadata.date === 'string' && { date: metadata.date }),
    ...(typeof metadata.body === 'string' && { body: metadata.body }),
    async downloadAndInstall(onEvent) {
      // Subscribed first, so the start message cannot slip past.
      const stop = await listen<ProgressPayload>(UPDATER_PROGRESS_EVENT, ({ payload }) => {
        if (payload?.rid !== rid) return;
        const event = downloadEvent(payload);
        if (event) onEvent?.(event);
      });
      try {
        await invoke('updater.download_and_install', { rid, onEvent: UPDATER_PROGRESS_EVENT });
      } finally {
        stop();
      }
    },
    async close() {
      // The id may be reused by another resource once freed.
      if (closed) return;
      closed = true;
      await invoke('resources.close', { rid });
    },
  };
}

/** Asks the feed for a newer version; null when the installed one is current. */
export async function check(options: CheckOptions = {}): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>('updater.check', options);
  return metadata ? updateOf(metadata) : null;
}
