import { useCallback } from 'react';
import type { ScreenshotLibrary } from '../shared/store/screenshotLibrary.ts';
import { useApp } from '../shared/store/useApp.ts';
import { UpdateBanner } from '../updater/UpdateBanner.tsx';
import { InstallRefused } from '../updater/updateController.ts';

/**
 * The update banner, writing the library out before an update replaces the program. An install
 * that would lose captures the library could not take is refused, and says why; with nothing
 * unsaved it goes on even while the library cannot be written.
 */
export function LibraryFlushingUpdateBanner({ library }: { library: ScreenshotLibrary | undefined }) {
  const { saveLibraryNow } = useApp();
  const beforeInstall = useCallback(async () => {
    if (!library?.write) return;
    const outcome = await saveLibraryNow();
    if (outcome.unsaved) {
      throw new InstallRefused(
        `The update was not installed, so your captures are not lost: they could not be saved to the library (${outcome.reason}).`,
      );
    }
  }, [library, saveLibraryNow]);
  return <UpdateBanner beforeInstall={beforeInstall} />;
}
