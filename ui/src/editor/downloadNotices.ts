/** How a file was written: by Download, or through the save dialog. */
export type WrittenBy = 'download' | 'save';

/** The latest Download or Save As, told to the user until they dismiss it or it times out. */
export interface DownloadNotice {
  /** Where the file was written. */
  path: string;
  by: WrittenBy;
  /** Counts the downloads, so a second one to the same place is told afresh. */
  serial: number;
}

/** How long the notice stays: long enough to read a path. */
export const DOWNLOAD_NOTICE_MS = 6000;

let shown: DownloadNotice | null = null;
let serial = 0;
let timer: ReturnType<typeof setTimeout> | undefined;
const listeners = new Set<() => void>();

const notify = () => {
  for (const listener of [...listeners]) listener();
};

/** Tells where a Download or Save As went; replaces the notice of an earlier one and restarts its time. */
export function reportWritten(path: string, by: WrittenBy): void {
  serial += 1;
  shown = { path, by, serial };
  if (timer !== undefined) clearTimeout(timer);
  timer = setTimeout(dismissDownloadNotice, DOWNLOAD_NOTICE_MS);
  notify();
}

export function dismissDownloadNotice(): void {
  if (timer !== undefined) clearTimeout(timer);
  timer = undefined;
  if (shown === null) return;
  shown = null;
  notify();
}

export function currentDownloadNotice(): DownloadNotice | null {
  return shown;
}

export function subscribeDownloadNotices(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
