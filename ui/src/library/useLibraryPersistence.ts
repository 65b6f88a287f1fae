import { useEffect } from 'react';
import type { AppStore } from '../app/store/appStore.ts';
import type { ScreenshotLibrary } from '../app/store/screenshotLibrary.ts';
import { capturePolicy } from '../capture/capturePolicy.ts';
import { failureText } from './failureText.ts';
import { createLibraryWriter } from './libraryWriter.ts';

const LIBRARY_SYNC_DELAY_MS = 120;

/**
 * Writes the store's screenshots back to the library shortly after every change once the saved
 * library has been read, and at once when the page is hidden or unloaded.
 */
export function useLibraryPersistence(store: AppStore, library: ScreenshotLibrary | undefined): void {
  useEffect(() => {
    const write = library?.write?.bind(library);
    if (!write) return;
    // Each write takes the latest list, not the one of the moment it was asked for. Its outcome
    // is what the user is shown: a failure until a later write saves everything.
    const writer = createLibraryWriter(async () => {
      try {
        const { changes, unsaved } = await write(store.getState().screenshots);
        store.setOriginalFilePaths(changes);
        store.setLibrarySaveFailure(unsaved === undefined ? null : { reason: unsaved, partial: true });
      } catch (error) {
        store.setLibrarySaveFailure({ reason: failureText(error), partial: false });
        throw error;
      }
    });

    let written: unknown = null;
    const onChange = () => {
      const { libraryLoaded, screenshots } = store.getState();
      if (!libraryLoaded || screenshots === written) return;
      written = screenshots;
      writer.schedule(capturePolicy.getLibrarySyncDelayMs(screenshots[0], LIBRARY_SYNC_DELAY_MS));
    };
    const flush = () => {
      if (store.getState().libraryLoaded) writer.flush();
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') flush();
    };

    const unsubscribe = store.subscribe(onChange);
    onChange();
    window.addEventListener('pagehide', flush);
    window.addEventListener('beforeunload', flush);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      unsubscribe();
      writer.dispose();
      window.removeEventListener('pagehide', flush);
      window.removeEventListener('beforeunload', flush);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [store, library]);
}
