import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { AppContext, type AppContextValue } from '../../shared/store/appContext.ts';
import { canRedo, canUndo, createAppStore, type AppStore } from '../../shared/store/appStore.ts';
import { convertFileSrc } from '../../bridge/index.ts';
import { upgradeThumbnails } from '../../library/thumbnailUpgrade.ts';
import { useLibraryPersistence } from '../../library/useLibraryPersistence.ts';
import { pictureThumbnail } from './pictureThumbnail.ts';
import type { ScreenshotLibrary } from '../../shared/store/screenshotLibrary.ts';

export interface AppProviderProps {
  children: ReactNode;
  /** The saved library; without one the store starts empty and keeps nothing. */
  library?: ScreenshotLibrary;
}

function operationsOf(store: AppStore) {
  const { getState, subscribe, mergeLoadedScreenshots, markLibraryLoaded, setOriginalFilePaths, setLibrarySaveFailure, releaseAll, replaceThumbnails, ...operations } = store;
  return operations;
}

export function AppProvider({ children, library }: AppProviderProps) {
  const [store] = useState(() =>
    createAppStore({
      revokeObjectUrl: (url) => URL.revokeObjectURL?.(url),
      fileUrl: convertFileSrc,
      makeThumbnail: pictureThumbnail,
      ...(library && { deleteImage: (id: string) => library.deleteImage(id) }),
    }),
  );
  const state = useSyncExternalStore(store.subscribe, store.getState);
  const operations = useMemo(() => operationsOf(store), [store]);

  useEffect(() => {
    if (!library) return;
    let gone = false;
    library.load().then(
      (loaded) => {
        if (gone) return;
        store.mergeLoadedScreenshots(loaded);
        const notice = library.notice?.();
        if (notice) store.setLibraryNotice(notice);
        // Thumbnails an earlier version saved as PNGs make the manifest ten times larger.
        void upgradeThumbnails(loaded, (changes) => !gone && store.replaceThumbnails(changes)).catch((error: unknown) =>
          console.warn('Failed to make the saved thumbnails smaller:', error),
        );
      },
      (error: unknown) => !gone && console.error('Failed to restore screenshot library:', error),
    ).finally(() => !gone && store.markLibraryLoaded());
    return () => {
      gone = true;
    };
  }, [store, library]);

  const saveLibraryNow = useLibraryPersistence(store, library);

  // The store owns the object URLs of its records.
  useEffect(() => () => store.releaseAll(), [store]);

  const value = useMemo<AppContextValue>(
    () => ({ ...state, ...operations, canUndo: canUndo(state), canRedo: canRedo(state), saveLibraryNow }),
    [state, operations, saveLibraryNow],
  );
  return <AppContext value={value}>{children}</AppContext>;
}
