import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../bridge/index.ts';
import { pngObjectUrl } from '../../shared/captureData.ts';
import { listableWindows, type CapturableWindow } from './capturableWindow.ts';
import { loadWindowPreviews, PREVIEW_LIMIT, type PreviewState } from './windowPreviews.ts';

export interface WindowSelectorState {
  windows: CapturableWindow[];
  previews: ReadonlyMap<number, PreviewState>;
  isLoadingList: boolean;
  isLoadingPreviews: boolean;
  refresh(): void;
}

/**
 * The picker's window list and previews. Every refresh and every close starts a new generation;
 * work of an older one is dropped when it ends, and its object URLs are released.
 */
export function useWindowSelector(isOpen: boolean): WindowSelectorState {
  const [windows, setWindows] = useState<CapturableWindow[]>([]);
  const [previews, setPreviews] = useState<ReadonlyMap<number, PreviewState>>(new Map());
  const [isLoadingList, setLoadingList] = useState(false);
  const [isLoadingPreviews, setLoadingPreviews] = useState(false);
  // Adjusted while rendering: the render that opens the picker already shows the list loading,
  // where the effect that asks for the list would first let a frame of "0 available windows" paint.
  const [openSeen, setOpenSeen] = useState(false);
  if (openSeen !== isOpen) {
    setOpenSeen(isOpen);
    if (isOpen) setLoadingList(true);
  }
  const generation = useRef(0);
  const urls = useRef(new Set<string>());

  const releaseAll = useCallback(() => {
    for (const url of urls.current) URL.revokeObjectURL?.(url);
    urls.current.clear();
  }, []);

  const startPreviews = useCallback((list: CapturableWindow[], gen: number) => {
    const queued = list.slice(0, PREVIEW_LIMIT);
    if (queued.length === 0) return;
    const isCurrent = () => generation.current === gen;
    setLoadingPreviews(true);
    setPreviews(new Map(queued.map((win) => [win.id, { status: 'loading' }])));
    void loadWindowPreviews(queued, {
      isCurrent,
      makeUrl(bytes) {
        const url = pngObjectUrl(bytes);
        urls.current.add(url);
        return url;
      },
      releaseUrl(url) {
        urls.current.delete(url);
        URL.revokeObjectURL?.(url);
      },
      setPreview: (id, state) => setPreviews((current) => new Map(current).set(id, state)),
    }).then(() => {
      if (isCurrent()) setLoadingPreviews(false);
    });
  }, []);

  const refresh = useCallback(() => {
    const gen = ++generation.current;
    const isCurrent = () => generation.current === gen;
    releaseAll();
    setPreviews(new Map());
    setLoadingPreviews(false);
    setLoadingList(true);
    invoke<unknown>('get_windows')
      .then((list) => {
        if (!isCurrent()) return;
        const listed = listableWindows(list);
        setWindows(listed);
        startPreviews(listed, gen);
      })
      .catch((error: unknown) => {
        console.error('Failed to load windows:', error);
        if (isCurrent()) setWindows([]);
      })
      .finally(() => {
        if (isCurrent()) setLoadingList(false);
      });
  }, [releaseAll, startPreviews]);

  useEffect(() => {
    if (isOpen) {
      refresh();
      return;
    }
    // Closed: captures still running finish in the back end, and their results are dropped.
    generation.current++;
    releaseAll();
    setWindows([]);
    setPreviews(new Map());
    setLoadingList(false);
    setLoadingPreviews(false);
  }, [isOpen, refresh, releaseAll]);

  useEffect(
    () => () => {
      generation.current++;
      releaseAll();
    },
    [releaseAll],
  );

  return { windows, previews, isLoadingList, isLoadingPreviews, refresh };
}
