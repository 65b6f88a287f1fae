import { cloneAnnotations, nextStepNumber, patchAnnotation } from '../annotation/annotations.ts';
import type { Annotation, AnnotationPatch, EditorTool, LineStyle, StageRef } from '../annotation/types.ts';
import type { NewScreenshot, Screenshot } from '../screenshot.ts';
import { releaseHiddenPictures } from './pictureRelease.ts';
import type { LibraryPathChange } from './screenshotLibrary.ts';

/** Why a library write did not save everything. */
export interface LibrarySaveFailure {
  reason: string;
  /** Only some captures were left out; the library was saved with the others. */
  partial: boolean;
}

export interface AppState {
  /** Newest first. */
  screenshots: Screenshot[];
  /** A copy of its list entry, kept equal to it. */
  activeScreenshot: Screenshot | null;
  /** Any text; the capture flow starts only the five modes. */
  captureMode: string;
  activeTool: EditorTool;
  strokeColor: string;
  strokeWidth: number;
  fillColor: string;
  fontSize: number;
  lineStyle: LineStyle;
  stepCounter: number;
  stageRef: StageRef | null;
  /** The active screenshot's annotations as the editor shows them. */
  annotations: Annotation[];
  history: Annotation[][];
  historyStep: number;
  /** Whether the saved library has been read (successfully or not); nothing is written before. */
  libraryLoaded: boolean;
  /** Why the latest library write did not save everything; null once one does, or when dismissed. */
  librarySaveFailure: LibrarySaveFailure | null;
  /** What the user is told about the saved library as it was read (a manifest set aside); null once dismissed. */
  libraryNotice: string | null;
}

export function initialAppState(): AppState {
  return {
    screenshots: [],
    activeScreenshot: null,
    captureMode: 'region',
    activeTool: 'arrow',
    strokeColor: '#ef4444',
    strokeWidth: 3,
    fillColor: 'transparent',
    fontSize: 20,
    lineStyle: 'solid',
    stepCounter: 1,
    stageRef: null,
    annotations: [],
    history: [[]],
    historyStep: 0,
    libraryLoaded: false,
    librarySaveFailure: null,
    libraryNotice: null,
  };
}

/** What the store does outside itself; replaced in tests. */
export interface AppStoreEffects {
  revokeObjectUrl(url: string): void;
  /** Has the library remove a deleted screenshot's picture; its writes do, in turn with them. */
  deleteImage?(id: string): Promise<void>;
  /**
   * The URL a picture file is shown through. With it, screenshots that are not shown keep their
   * pictures in their files only; without it, every picture stays in memory.
   */
  fileUrl?(path: string): string;
  /**
   * A first thumbnail drawn from a new capture's picture as it arrived; the editor's own, with
   * the annotations, replaces it. Not asked for captures that come with annotations.
   */
  makeThumbnail?(screenshot: Screenshot): Promise<string | undefined>;
}

export interface AppStore {
  getState(): AppState;
  subscribe(listener: () => void): () => void;
  addScreenshot(screenshot: NewScreenshot): void;
  setActiveScreenshot(screenshot: Screenshot | null): void;
  updateScreenshotThumbnail(id: string, dataUrl: string): void;
  /** Replaces thumbnails encoded again, each only where it is still the one it was made from. */
  replaceThumbnails(changes: readonly { id: string; from: string; to: string }[]): void;
  deleteScreenshot(id: string): void;
  /** Adds the saved library behind whatever arrived while it loaded. */
  mergeLoadedScreenshots(loaded: readonly Screenshot[]): void;
  markLibraryLoaded(): void;
  /** Points screenshots at the library's copies of their pictures after a write. */
  setOriginalFilePaths(changes: readonly LibraryPathChange[]): void;
  /** The outcome of a library write: why it did not save everything, or null when it did. */
  setLibrarySaveFailure(failure: LibrarySaveFailure | null): void;
  dismissLibrarySaveFailure(): void;
  setLibraryNotice(notice: string | null): void;
  setCaptureMode(mode: string): void;
  setActiveTool(tool: EditorTool): void;
  setStrokeColor(color: string): void;
  setStrokeWidth(width: number): void;
  setFontSize(size: number): void;
  setLineStyle(style: LineStyle): void;
  incrementStepCounter(): void;
  setStageRef(ref: StageRef | null): void;
  addAnnotation(annotation: Annotation): void;
  updateAnnotation(id: string, patch: AnnotationPatch): void;
  deleteAnnotation(id: string): void;
  undo(): void;
  redo(): void;
  /** Frees every object URL the records hold; the store is going away. */
  releaseAll(): void;
}

const defaultEffects: AppStoreEffects = {
  // Absent outside a browser (and in jsdom); then there is nothing to free.
  revokeObjectUrl: (url) => URL.revokeObjectURL?.(url),
};

/** Loads a screenshot into the editor when the active id changes; a new version of the same one only replaces the record. */
function activate(state: AppState, next: Screenshot | null): AppState {
  if ((next?.id ?? null) === (state.activeScreenshot?.id ?? null)) return { ...state, activeScreenshot: next };
  const annotations = next?.annotations ?? [];
  return {
    ...state,
    activeScreenshot: next,
    annotations,
    history: [annotations],
    historyStep: 0,
    stepCounter: nextStepNumber(annotations),
  };
}

/** The editor's list becomes the annotations of the active record and of its list entry. */
function writeBack(state: AppState): AppState {
  const active = state.activeScreenshot;
  if (!active) return state;
  const stored = () => cloneAnnotations(state.annotations) ?? [];
  return {
    ...state,
    activeScreenshot: { ...active, annotations: stored() },
    screenshots: state.screenshots.map((entry) => (entry.id === active.id ? { ...entry, annotations: stored() } : entry)),
  };
}

/** Drops the redo tail, appends the new list as a snapshot and writes it back. */
function recordChange(state: AppState, annotations: Annotation[]): AppState {
  const history = [...state.history.slice(0, state.historyStep + 1), [...annotations]];
  return writeBack({ ...state, annotations, history, historyStep: history.length - 1 });
}

function moveInHistory(state: AppState, step: number): AppState {
  const snapshot = state.history[step];
  if (!snapshot) return state;
  return writeBack({ ...state, annotations: snapshot, historyStep: step });
}

export function canUndo(state: AppState): boolean {
  return state.historyStep > 0;
}

export function canRedo(state: AppState): boolean {
  return state.historyStep < state.history.length - 1;
}

export function createAppStore(effects: AppStoreEffects = defaultEffects): AppStore {
  let state = initialAppState();
  const listeners = new Set<() => void>();
  // Every operation applies to the latest state, so calls made before a redraw all take effect.
  const update = (change: (current: AppState) => AppState) => {
    let next = change(state);
    if (next === state) return;
    if (effects.fileUrl) {
      const { screenshots, released } = releaseHiddenPictures(next.screenshots, next.activeScreenshot?.id, effects.fileUrl);
      if (screenshots !== next.screenshots) next = { ...next, screenshots };
      for (const url of released) effects.revokeObjectUrl(url);
    }
    state = next;
    for (const listener of [...listeners]) listener();
  };
  const setField = <K extends keyof AppState>(key: K) => (value: AppState[K]) =>
    update((s) => (s[key] === value ? s : { ...s, [key]: value }));

  const releaseUrls = (screenshot: Screenshot) => {
    for (const url of [screenshot.dataUrl, screenshot.thumbnailDataUrl]) {
      if (url?.startsWith('blob:')) effects.revokeObjectUrl(url);
    }
  };

  const setThumbnail = (id: string, dataUrl: string) =>
    update((s) => ({
      ...s,
      screenshots: s.screenshots.map((entry) => (entry.id === id ? { ...entry, thumbnailDataUrl: dataUrl } : entry)),
      activeScreenshot: s.activeScreenshot?.id === id ? { ...s.activeScreenshot, thumbnailDataUrl: dataUrl } : s.activeScreenshot,
    }));

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    addScreenshot(screenshot) {
      const record: Screenshot = { ...screenshot, annotations: screenshot.annotations ?? [] };
      // One entry per id: the library may have offered this picture again as recovered already.
      update((s) => activate({ ...s, screenshots: [record, ...s.screenshots.filter((entry) => entry.id !== record.id)] }, record));
      if (effects.makeThumbnail && !record.thumbnailDataUrl && record.annotations.length === 0) {
        effects.makeThumbnail(record).then(
          (dataUrl) => {
            const current = state.screenshots.find((entry) => entry.id === record.id);
            if (dataUrl && current && !current.thumbnailDataUrl) setThumbnail(record.id, dataUrl);
          },
          (error: unknown) => console.warn('Failed to draw the first thumbnail of a capture:', error),
        );
      }
    },
    setActiveScreenshot(screenshot) {
      update((s) => activate(s, screenshot));
    },
    updateScreenshotThumbnail: setThumbnail,
    replaceThumbnails(changes) {
      if (changes.length === 0) return;
      const byId = new Map(changes.map((change) => [change.id, change]));
      const replaced = (entry: Screenshot): Screenshot => {
        const change = byId.get(entry.id);
        return change && entry.thumbnailDataUrl === change.from ? { ...entry, thumbnailDataUrl: change.to } : entry;
      };
      update((s) => ({ ...s, screenshots: s.screenshots.map(replaced), activeScreenshot: s.activeScreenshot && replaced(s.activeScreenshot) }));
    },
    deleteScreenshot(id) {
      const removed = state.screenshots.filter((entry) => entry.id === id);
      update((s) => {
        const screenshots = s.screenshots.filter((entry) => entry.id !== id);
        const next = { ...s, screenshots };
        return s.activeScreenshot?.id === id ? activate(next, screenshots[0] ?? null) : next;
      });
      for (const entry of removed) {
        releaseUrls(entry);
        effects.deleteImage?.(entry.id).catch((error: unknown) => {
          console.error('Failed to remove persisted screenshot asset:', error);
        });
      }
    },
    mergeLoadedScreenshots(loaded) {
      update((s) => {
        const present = new Set(s.screenshots.map((entry) => entry.id));
        const screenshots =
          s.screenshots.length === 0 ? [...loaded] : [...s.screenshots, ...loaded.filter((entry) => !present.has(entry.id))];
        const next = { ...s, screenshots };
        return s.activeScreenshot ? next : activate(next, loaded[0] ?? null);
      });
    },
    markLibraryLoaded: () => setField('libraryLoaded')(true),
    setOriginalFilePaths(changes) {
      if (changes.length === 0) return;
      const paths = new Map(changes.map((change) => [change.id, change.path]));
      const moved = (entry: Screenshot): Screenshot => {
        const path = paths.get(entry.id);
        return path === undefined ? entry : { ...entry, originalFilePath: path };
      };
      update((s) => ({
        ...s,
        screenshots: s.screenshots.map(moved),
        activeScreenshot: s.activeScreenshot && moved(s.activeScreenshot),
      }));
    },
    setLibrarySaveFailure(failure) {
      update((s) => {
        const shown = s.librarySaveFailure;
        const same = shown === failure || (shown && failure && shown.reason === failure.reason && shown.partial === failure.partial);
        return same ? s : { ...s, librarySaveFailure: failure };
      });
    },
    dismissLibrarySaveFailure: () => setField('librarySaveFailure')(null),
    setLibraryNotice: setField('libraryNotice'),
    setCaptureMode: setField('captureMode'),
    setActiveTool: setField('activeTool'),
    setStrokeColor: setField('strokeColor'),
    setStrokeWidth: setField('strokeWidth'),
    setFontSize: setField('fontSize'),
    setLineStyle: setField('lineStyle'),
    incrementStepCounter: () => update((s) => ({ ...s, stepCounter: s.stepCounter + 1 })),
    setStageRef: setField('stageRef'),
    addAnnotation(annotation) {
      update((s) => recordChange(s, [...s.annotations, annotation]));
    },
    updateAnnotation(id, patch) {
      update((s) => recordChange(s, s.annotations.map((a) => (a.id === id ? patchAnnotation(a, patch) : a))));
    },
    deleteAnnotation(id) {
      update((s) => recordChange(s, s.annotations.filter((a) => a.id !== id)));
    },
    undo: () => update((s) => (canUndo(s) ? moveInHistory(s, s.historyStep - 1) : s)),
    redo: () => update((s) => (canRedo(s) ? moveInHistory(s, s.historyStep + 1) : s)),
    releaseAll() {
      for (const entry of state.screenshots) releaseUrls(entry);
      // The active record may be one that was never put in the list.
      const active = state.activeScreenshot;
      if (active && !state.screenshots.some((entry) => entry.id === active.id)) releaseUrls(active);
    },
  };
}
