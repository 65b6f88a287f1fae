import { useCallback, useEffect, useLayoutEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { invoke } from '../bridge/index.ts';
import { OPEN_WINDOW_SELECTOR_EVENT, SCREENSHOT_CAPTURED_EVENT } from '../shared/pageEvents.ts';
import type { NewScreenshot, Screenshot } from '../shared/screenshot.ts';
import { createSubscriptions } from '../shared/subscriptions.ts';
import type { Annotation, Size, StageRef } from '../shared/annotation/types.ts';
import { createCaptureActions } from './captureActions.ts';
import { useEditSync } from './useEditSync.ts';
import { trackCaptureIntake } from '../shared/captureIntakes.ts';

export interface CaptureFlowInput {
  /** True while the workspace is the visible view; only then does the flow listen. */
  isActiveView: boolean;
  stageRef: StageRef | null;
  /** The active screenshot's picture once loaded, else null. */
  image: unknown;
  /** The canvas area's size in CSS pixels. */
  dimensions: Size;
  activeScreenshot: Screenshot | null;
  annotations: Annotation[];
  captureMode: string;
  /** True while a drag or transform runs. */
  isInteractionLocked(): boolean;
  addScreenshot(screenshot: NewScreenshot): void;
  updateScreenshotThumbnail(id: string, dataUrl: string): void;
  setCaptureMode(mode: string): void;
}

export interface CaptureFlow {
  showWindowSelector: boolean;
  setShowWindowSelector: Dispatch<SetStateAction<boolean>>;
  /** Starts a capture in the store's capture mode. */
  handleCapture(): void;
  handleWindowSelect(windowId: number): void;
  handleAnnotationInteraction(): void;
}

/** Starts captures and takes their results in: the workspace canvas's capture controller. */
export function useCaptureFlow(input: CaptureFlowInput): CaptureFlow {
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });
  const [showWindowSelector, setShowWindowSelector] = useState(false);

  // Pending waits (the capture delay) end with the hook; their captures never start.
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const [actions] = useState(() =>
    createCaptureActions({
      getDimensions: () => latest.current.dimensions,
      addScreenshot: (screenshot) => latest.current.addScreenshot(screenshot),
      openWindowSelector: () => setShowWindowSelector(true),
      wait: (ms) =>
        new Promise<void>((resolve) => {
          const timer = setTimeout(() => {
            timers.current.delete(timer);
            resolve();
          }, ms);
          timers.current.add(timer);
        }),
    }),
  );
  const { isActiveView } = input;
  useEffect(() => {
    if (!isActiveView) return;
    const subscriptions = createSubscriptions();
    // The back end drops a held key's repeats before they get here, so each request acts.
    const onShortcut = (mode: unknown) => {
      if (typeof mode !== 'string') return;
      latest.current.setCaptureMode(mode);
      actions.startMode(mode);
    };
    const onOpenWindowSelector = () => setShowWindowSelector(true);
    const onScreenshotCaptured = (event: Event) => void actions.acceptScreenshotEvent((event as CustomEvent).detail);
    window.addEventListener(OPEN_WINDOW_SELECTOR_EVENT, onOpenWindowSelector);
    window.addEventListener(SCREENSHOT_CAPTURED_EVENT, onScreenshotCaptured);

    void (async () => {
      try {
        if (!(await subscriptions.add<unknown>('shortcut-triggered', (e) => onShortcut(e.payload)))) return;
        // The back end answers the first launch's request to the first call only; a rejection is left to the page's counter.
        void invoke<unknown>('take_initial_capture_mode').then((mode) => {
          if (mode !== null && mode !== undefined) onShortcut(mode);
        });
        if (!(await subscriptions.add<unknown>('native-screenshot-captured', (e) => void trackCaptureIntake(actions.acceptPayload(e.payload, 'native-selector'))))) return;
        // The back end holds captures until then.
        await invoke('main_page_listening');
      } catch (error) {
        console.error('Failed to listen for capture events:', error);
      }
    })();

    return () => {
      subscriptions.close();
      window.removeEventListener(OPEN_WINDOW_SELECTOR_EVENT, onOpenWindowSelector);
      window.removeEventListener(SCREENSHOT_CAPTURED_EVENT, onScreenshotCaptured);
    };
  }, [isActiveView, actions]);

  const { handleAnnotationInteraction } = useEditSync(input);

  const handleCapture = useCallback(() => actions.startMode(latest.current.captureMode), [actions]);
  const handleWindowSelect = useCallback((windowId: number) => void actions.captureWindow(windowId), [actions]);

  return { showWindowSelector, setShowWindowSelector, handleCapture, handleWindowSelect, handleAnnotationInteraction };
}
