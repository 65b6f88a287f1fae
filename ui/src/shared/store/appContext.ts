import { createContext } from 'react';
import type { AppState, AppStore } from './appStore.ts';
import type { LibrarySaveOutcome } from './screenshotLibrary.ts';

export type AppContextValue = AppState &
  Omit<AppStore, 'getState' | 'subscribe' | 'mergeLoadedScreenshots' | 'markLibraryLoaded' | 'setOriginalFilePaths' | 'setLibrarySaveFailure' | 'releaseAll' | 'replaceThumbnails'> & {
    canUndo: boolean;
    canRedo: boolean;
    /** Writes what the library does not hold yet, through its one-at-a-time write job. */
    saveLibraryNow(): Promise<LibrarySaveOutcome>;
  };

export const AppContext = createContext<AppContextValue | null>(null);
