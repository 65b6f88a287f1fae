import { useCallback, useEffect, useRef } from 'react';
import { convertFileSrc, invoke, listen, remove } from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import type { AppStore } from '../shared/store/appStore.ts';
import type { LibraryPathChange, LibrarySaveOutcome, ScreenshotLibrary } from '../shared/store/screenshotLibrary.ts';
import { captureIntakesSettled, listenForCaptureArrivals } from '../shared/captureIntakes.ts';
import { capturePolicy } from '../shared/capturePolicy.ts';
import { failureText } from './failureText.ts';
import { isTempCapturePath } from './libraryPaths.ts';
import { createLibraryWriter } from './libraryWriter.ts';

const LIBRARY_SYNC_DELAY_MS = 120;
/** The back end's notice that the program ends once this page answers it. */
export const QUIT_REQUESTED_EVENT = 'app-quit-requested';

/**
 * Writes the store's screenshots back to the library shortly after every change once the saved
 * library has been read, and at once when the page is hidden or unloaded. When the program is
 * about to quit, the captures arriving and the writes in flight and pending end first, and then
 * the back end is told to go on.
 */
export function useLibraryPersistence(store: AppStore, library: ScreenshotLibrary | undefined): () => Promise<LibrarySaveOutcome> {
  const saveNowRef = useRef<(() => Promise<LibrarySaveOutcome>) | undefined>(undefined);

  useEffect(() => {
    const write = library?.write?.bind(library);
    if (!write) return;
    // The list the library holds: the one it was read as, then each one a write saved whole.
    let saved: unknown = undefined;
    // Each write takes the latest list, not the one of the moment it was asked for. Its outcome
    // is what the user is shown: a failure until a later write saves everything.
    // Capture files the library has copied, removed once no screenshot is shown from them: the
    // folder they are in lives in memory.
    const copiedCaptures = new Map<string, string>();
    const removeCopiedCaptures = () => {
      const { screenshots } = store.getState();
      for (const [id, path] of copiedCaptures) {
        const entry = screenshots.find((screenshot) => screenshot.id === id);
        if (entry && (entry.originalFilePath === path || entry.dataUrl === convertFileSrc(path))) continue;
        copiedCaptures.delete(id);
        remove(path).catch((error: unknown) => console.warn('Failed to remove a capture file the library has copied:', error));
      }
    };
    const writer = createLibraryWriter(async () => {
      try {
        const list = store.getState().screenshots;
        const { changes, unsaved } = await write(list);
        const unchanged = store.getState().screenshots === list;
        for (const change of changes) {
          const before = list.find((screenshot) => screenshot.id === change.id)?.originalFilePath;
          if (before !== undefined && before !== change.path && isTempCapturePath(before)) copiedCaptures.set(change.id, before);
        }
        store.setOriginalFilePaths(changes);
        removeCopiedCaptures();
        store.setLibrarySaveFailure(unsaved === undefined ? null : { reason: unsaved, partial: true });
        // The paths the write gave its pictures are part of what it saved.
        if (unsaved === undefined) saved = unchanged ? store.getState().screenshots : list;
      } catch (error) {
        store.setLibrarySaveFailure({ reason: failureText(error), partial: false });
        throw error;
      }
    });

    // Each capture's picture goes to disk as it arrives, not behind the manifest's write and not
    // only once the saved library has been read: a capture the user already sees is never only in
    // memory for longer than its own picture takes. A failure here is tried again by the writes.
    const writePicture = library?.writePicture?.bind(library);
    const picturesAsked = new Set<string>();
    const picturesPending = new Set<Promise<unknown>>();
    // Library copies of captures that were announced before they reached the store, kept until they do.
    const copiesAhead = new Map<string, { change: LibraryPathChange; before: string | undefined }>();
    const applyCopy = (change: LibraryPathChange, before: string | undefined) => {
      // The capture file it came from goes once the library holds its copy, as after a write.
      if (before !== undefined && before !== change.path && isTempCapturePath(before)) copiedCaptures.set(change.id, before);
      store.setOriginalFilePaths([change]);
      removeCopiedCaptures();
    };
    const applyCopiesAhead = () => {
      if (copiesAhead.size === 0) return;
      const { screenshots } = store.getState();
      for (const [id, { change, before }] of copiesAhead) {
        if (!screenshots.some((screenshot) => screenshot.id === id)) continue;
        copiesAhead.delete(id);
        applyCopy(change, before);
      }
    };
    const writeNewPictures = (screenshots: readonly Screenshot[]) => {
      if (!writePicture) return;
      for (const screenshot of screenshots) {
        if (picturesAsked.has(screenshot.id)) continue;
        picturesAsked.add(screenshot.id);
        const before = screenshot.originalFilePath;
        const pending = writePicture(screenshot).then(
          (change) => {
            if (!change) return;
            copiesAhead.set(change.id, { change, before });
            applyCopiesAhead();
          },
          (error: unknown) => console.error(`Failed to write the picture of screenshot ${screenshot.id} into the library:`, error),
        );
        picturesPending.add(pending);
        void pending.finally(() => picturesPending.delete(pending));
      }
    };

    const stopArrivals = listenForCaptureArrivals((screenshot) => writeNewPictures([{ ...screenshot, annotations: screenshot.annotations ?? [] }]));

    let written: unknown = null;
    const onChange = () => {
      applyCopiesAhead();
      if (copiedCaptures.size > 0) removeCopiedCaptures();
      writeNewPictures(store.getState().screenshots);
      const { libraryLoaded, screenshots } = store.getState();
      if (!libraryLoaded || screenshots === written) return;
      if (saved === undefined) saved = screenshots;
      written = screenshots;
      writer.schedule(capturePolicy.getLibrarySyncDelayMs(screenshots[0], LIBRARY_SYNC_DELAY_MS));
    };
    const flush = () => {
      if (store.getState().libraryLoaded) writer.flush();
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') flush();
    };

    // Answered also when the write failed: the save banner has reported it, and quitting goes on.
    const onQuitRequested = async () => {
      // Captures still on their way into the store belong in what is written.
      await captureIntakesSettled();
      await Promise.all(picturesPending);
      if (store.getState().libraryLoaded) await writer.flushAndSettle();
      await invoke('main_page_ready_to_quit').catch((error: unknown) => console.error('Failed to answer the quit request:', error));
    };
    let active = true;
    let stopQuitListener: (() => void) | undefined;
    listen(QUIT_REQUESTED_EVENT, () => void onQuitRequested()).then(
      (stop) => (active ? (stopQuitListener = stop) : stop()),
      (error: unknown) => console.error('Failed to listen for the quit request:', error),
    );

    // Through the same one-at-a-time job as every other write, never beside it.
    saveNowRef.current = async () => {
      await captureIntakesSettled();
      const state = store.getState();
      // Before the library was read, writing would replace it with what this run has only.
      if (!state.libraryLoaded) return { unsaved: false };
      await writer.flushAndSettle();
      const after = store.getState();
      if (after.screenshots === saved) return { unsaved: false };
      return { unsaved: true, reason: after.librarySaveFailure?.reason ?? 'the library could not be written' };
    };

    const unsubscribe = store.subscribe(onChange);
    onChange();
    window.addEventListener('pagehide', flush);
    window.addEventListener('beforeunload', flush);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      active = false;
      stopArrivals();
      saveNowRef.current = undefined;
      stopQuitListener?.();
      unsubscribe();
      writer.dispose();
      window.removeEventListener('pagehide', flush);
      window.removeEventListener('beforeunload', flush);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [store, library]);

  return useCallback(() => saveNowRef.current?.() ?? Promise.resolve<LibrarySaveOutcome>({ unsaved: false }), []);
}
