import { getVersion, invoke, isHostAvailable, relaunch } from '../bridge/index.ts';
import { check, type Update } from '../bridge/updater.ts';
import { recordDiagnosticEvent } from '../settings/diagnostics.ts';
import {
  loadPendingUpdateText,
  readPendingUpdateRecord,
  removePendingUpdateRecord,
  storePendingUpdateRecord,
} from './pendingUpdateRecord.ts';
import { INSTALL_FAILED_TEXT, type UpdateStatus } from './updateStatus.ts';

export const FIRST_CHECK_DELAY_MS = 1500;
/** Automatic checks run at most this often, counted from the start of the last check of any kind. */
export const CHECK_INTERVAL_MS = 14_400_000;
export const CHECK_TIMEOUT_MS = 20_000;

export interface UpdateControllerDeps {
  setStatus(status: UpdateStatus | null): void;
  setPlatform(platform: string): void;
  /** Read when an install starts, so the latest callback is used. */
  beforeInstall(): (() => Promise<void>) | undefined;
}

export interface UpdateController {
  checkForUpdates(manual: boolean): Promise<void>;
  installUpdate(): Promise<void>;
  /** Forgets and frees the update handle; later requests do nothing. */
  dispose(): void;
}

/** Thrown before an install to refuse it; its message says why, in the user's words. */
export class InstallRefused extends Error {}

function installingStatus(version: string, received: number, total: number | undefined): UpdateStatus {
  if (!total) return { phase: 'installing', version };
  return { phase: 'installing', version, progress: Math.min(100, Math.floor((received * 100) / total)) };
}

const closeQuietly = (update: Update) => void update.close().catch(() => undefined);

/** The update client: checks and installs are exclusive, and each failure is counted once. */
export function createUpdateController({ setStatus, setPlatform, beforeInstall }: UpdateControllerDeps): UpdateController {
  let handle: Update | null = null;
  let lastCheckStart = 0;
  let checkRunning = false;
  let installRunning = false;
  let successShown = false;
  let platform = '';
  let disposed = false;

  async function checkForUpdates(manual: boolean): Promise<void> {
    if (disposed || !isHostAvailable() || checkRunning || installRunning) return;
    if (!manual && Date.now() - lastCheckStart < CHECK_INTERVAL_MS) return;
    checkRunning = true;
    lastCheckStart = Date.now();
    if (manual) setStatus({ phase: 'checking' });
    try {
      const info = await invoke<{ platform?: unknown } | null>('get_app_info');
      platform = typeof info?.platform === 'string' ? info.platform : '';
      setPlatform(platform);
      const installed = await getVersion();

      const text = loadPendingUpdateText();
      const record = readPendingUpdateRecord(text);
      if (text !== null && !record) removePendingUpdateRecord();
      if (record?.targetVersion === installed) {
        removePendingUpdateRecord();
        successShown = true;
        setStatus({ phase: 'success', version: installed });
        return;
      }

      const update = await check({ timeout: CHECK_TIMEOUT_MS });
      if (handle && handle !== update) closeQuietly(handle);
      handle = update;
      if (disposed) {
        if (update) closeQuietly(update);
        handle = null;
        return;
      }

      if (!update) {
        // The install it described never took effect, or has been reported already.
        if (record) removePendingUpdateRecord();
        if (manual) setStatus({ phase: 'current' });
        else if (!successShown) setStatus(null);
        return;
      }
      setStatus({ phase: 'available', version: update.version });
    } catch (error) {
      recordDiagnosticEvent('update_failed');
      console.warn('[updater] update check failed', error);
      if (manual) setStatus({ phase: 'error' });
    } finally {
      checkRunning = false;
    }
  }

  async function installUpdate(): Promise<void> {
    if (disposed || installRunning) return;
    let update = handle;
    if (!update) {
      await checkForUpdates(true);
      update = handle;
      // The check has shown its own result.
      if (!update) return;
    }
    installRunning = true;
    const { version } = update;
    setStatus({ phase: 'installing', version });
    let received = 0;
    let total: number | undefined;
    try {
      const sourceVersion = await getVersion();
      storePendingUpdateRecord({ sourceVersion, targetVersion: version, restartReady: false });
      // The installer may end the app at once, so unsaved state is written out first.
      await beforeInstall()?.();
      await update.downloadAndInstall((event) => {
        if (event.event === 'Started') total = event.data.contentLength;
        else if (event.event === 'Progress') received += event.data.chunkLength;
        setStatus(installingStatus(version, received, total));
      });
      // On Windows the installer has ended the app by now; elsewhere the new version is on disk
      // and runs once the app restarts.
      if (platform !== 'windows') {
        storePendingUpdateRecord({ sourceVersion, targetVersion: version, restartReady: true });
        await relaunch();
      }
    } catch (error) {
      removePendingUpdateRecord();
      if (error instanceof InstallRefused) {
        // Nothing went wrong with the update itself: trying again changes nothing until the cause goes.
        console.warn('[updater] update installation refused:', error.message);
        setStatus({ phase: 'available', version, error: error.message });
        return;
      }
      recordDiagnosticEvent('update_failed');
      console.error('[updater] update installation failed', error);
      setStatus({ phase: 'available', version, error: INSTALL_FAILED_TEXT });
    } finally {
      installRunning = false;
    }
  }

  return {
    checkForUpdates,
    installUpdate,
    dispose() {
      disposed = true;
      if (handle) closeQuietly(handle);
      handle = null;
    },
  };
}
