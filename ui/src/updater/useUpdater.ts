import { useEffect, useRef, useState } from 'react';
import { isHostAvailable, listen, type UnlistenFn } from '../bridge/index.ts';
import { CHECK_INTERVAL_MS, createUpdateController, FIRST_CHECK_DELAY_MS, type UpdateController } from './updateController.ts';
import type { UpdateStatus } from './updateStatus.ts';

/** Runs the update checks for as long as the component lives, inside the host only. */
export function useUpdater(beforeInstall?: () => Promise<void>) {
  const [status, setStatus] = useState<UpdateStatus | null>(null);
  const [platform, setPlatform] = useState('');
  const controller = useRef<UpdateController | null>(null);
  const latestBeforeInstall = useRef(beforeInstall);

  useEffect(() => {
    latestBeforeInstall.current = beforeInstall;
  }, [beforeInstall]);

  useEffect(() => {
    if (!isHostAvailable()) return;
    const updates = createUpdateController({ setStatus, setPlatform, beforeInstall: () => latestBeforeInstall.current });
    controller.current = updates;
    const automatic = () => void updates.checkForUpdates(false);

    const first = setTimeout(automatic, FIRST_CHECK_DELAY_MS);
    const repeat = setInterval(automatic, CHECK_INTERVAL_MS);
    window.addEventListener('focus', automatic);

    let active = true;
    let unlisten: UnlistenFn | undefined;
    listen('check-for-updates', () => void updates.checkForUpdates(true)).then(
      // A subscription that completes after unmount is ended at once.
      (stop) => (active ? (unlisten = stop) : stop()),
      (error: unknown) => console.warn('[updater] failed to register update menu action', error),
    );

    return () => {
      active = false;
      clearTimeout(first);
      clearInterval(repeat);
      window.removeEventListener('focus', automatic);
      unlisten?.();
      updates.dispose();
      controller.current = null;
    };
  }, []);

  return {
    status,
    platform,
    dismiss: () => setStatus(null),
    checkAgain: () => void controller.current?.checkForUpdates(true),
    install: () => void controller.current?.installUpdate(),
  };
}
