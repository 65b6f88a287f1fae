import { createContext } from 'react';
import type { AppState, AppStore } from './appStore.ts';

export type AppContextValue = AppState &
  Omit<AppStore, 'getState' | 'subscribe' | 'mergeLoadedScreenshots' | 'markLibraryLoaded' | 'setOriginalFilePaths' | 'setLibrarySaveFailure' | 'releaseAll'> & {
    canUndo: boolean;
    canRedo: boolean;
  };

export const AppContext = createContext<AppContextValue | null>(null);
