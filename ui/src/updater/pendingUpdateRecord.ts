/** Kept while an update installs, so the next start can tell that it succeeded. */
export interface PendingUpdateRecord {
  sourceVersion: string;
  targetVersion: string;
  restartReady: boolean;
}

export const PENDING_UPDATE_KEY = 'tarn-screenshot-updater-pending-restart';

/** The record in a stored text; undefined for anything malformed, foreign or pointless. */
export function readPendingUpdateRecord(text: string | null): PendingUpdateRecord | undefined {
  if (text === null) return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const { sourceVersion, targetVersion, restartReady } = value as Record<string, unknown>;
  if (typeof sourceVersion !== 'string' || typeof targetVersion !== 'string' || typeof restartReady !== 'boolean') {
    return undefined;
  }
  if (sourceVersion === targetVersion) return undefined;
  return { sourceVersion, targetVersion, restartReady };
}

export function loadPendingUpdateText(): string | null {
  return localStorage.getItem(PENDING_UPDATE_KEY);
}

export function storePendingUpdateRecord(record: PendingUpdateRecord): void {
  localStorage.setItem(PENDING_UPDATE_KEY, JSON.stringify(record));
}

/** Cleanup only: a storage that refuses leaves nothing else to do. */
export function removePendingUpdateRecord(): void {
  try {
    localStorage.removeItem(PENDING_UPDATE_KEY);
  } catch {
    // nothing to undo
  }
}
