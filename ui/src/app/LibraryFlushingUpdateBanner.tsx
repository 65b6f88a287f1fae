import { useCallback, useRef } from 'react';
import type { ScreenshotLibrary } from './store/screenshotLibrary.ts';
import { useApp } from './store/useApp.ts';
import { UpdateBanner } from '../updater/UpdateBanner.tsx';

/** The update banner, writing the library out before an update replaces the program. */
export function LibraryFlushingUpdateBanner({ library }: { library: ScreenshotLibrary | undefined }) {
  const { screenshots, libraryLoaded } = useApp();
  const latest = useRef({ screenshots, libraryLoaded });
  latest.current = { screenshots, libraryLoaded };
  const beforeInstall = useCallback(async () => {
    // Before the library was read, writing would replace it with what this run has only.
    if (!library?.write || !latest.current.libraryLoaded) return;
    await library.write(latest.current.screenshots);
  }, [library]);
  return <UpdateBanner beforeInstall={beforeInstall} />;
}
