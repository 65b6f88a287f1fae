import { useEffect } from 'react';
import { invoke, listen, type UnlistenFn } from '../bridge/index.ts';
import { acceptCapturedScreenshot, acceptCapturePayload, type CaptureIntakeDeps } from '../capture/acceptCapturePayload.ts';
import { PICKER_RESTORE_FAILURE } from '../capture/captureActions.ts';
import { defaultCanvasSize } from '../shared/annotation/placement.ts';
import { recordDiagnosticEvent } from '../settings/diagnostics.ts';
import type { MainView } from './mainView.ts';
import { OPEN_WINDOW_SELECTOR_EVENT, SCREENSHOT_CAPTURED_EVENT } from '../shared/pageEvents.ts';
import { restoreMainWindow } from '../shared/restoreMainWindow.ts';
import { useApp } from '../shared/store/useApp.ts';
import { trackCaptureIntake } from '../shared/captureIntakes.ts';

/**
 * Answers capture hotkeys and capture results while the library or settings view is shown; in
 * the workspace the capture flow does, so nothing is subscribed then. Results go through the
 * capture flow's own intake, which then shows the workspace.
 */
export function useOutsideWorkspaceCaptures(view: MainView, openWorkspace: () => void): void {
  const { setCaptureMode, addScreenshot } = useApp();

  useEffect(() => {
    if (view === 'workspace') return;
    let active = true;
    const stops: UnlistenFn[] = [];
    // A registration that completes after the view changed is removed at once.
    const keep = (stop: UnlistenFn) => (active ? stops.push(stop) : stop());

    const deps: CaptureIntakeDeps = {
      // The hidden canvas has no size of its own; stage-placed annotations count in the one it starts with.
      dimensions: defaultCanvasSize,
      addScreenshot,
      showCapture: () => {
        openWorkspace();
        restoreMainWindow();
      },
    };
    const intake = (payload: unknown, source: string) => trackCaptureIntake(acceptCapturePayload(payload, source, deps));

    const handleMode = (mode: unknown) => {
      if (typeof mode !== 'string') return;
      setCaptureMode(mode);
      const fail = (error: unknown) => {
        recordDiagnosticEvent('capture_failed');
        console.error(`Failed to handle ${mode} shortcut outside workspace:`, error);
      };
      switch (mode) {
        case 'fullscreen':
        case 'monitor':
          // A quit just after the request waits for the picture to be in the store.
          void trackCaptureIntake(
            invoke('capture_screen', { mode, copyToCb: true, restoreWindow: true })
              .then((reply) => acceptCapturePayload(reply, mode, deps))
              .catch(fail),
          );
          break;
        case 'region':
          invoke('start_region_selection').catch(fail);
          break;
        case 'scrolling':
          invoke('start_scrolling_selection').catch(fail);
          break;
        case 'window':
          // The workspace's capture flow opens the picker once it is active again; the window
          // that shows it comes forward from the tray at once.
          openWorkspace();
          restoreMainWindow(PICKER_RESTORE_FAILURE);
          requestAnimationFrame(() => window.dispatchEvent(new CustomEvent(OPEN_WINDOW_SELECTOR_EVENT)));
          break;
      }
    };

    const onScreenshotCaptured = (event: Event) => void trackCaptureIntake(acceptCapturedScreenshot((event as CustomEvent).detail, deps));
    window.addEventListener(SCREENSHOT_CAPTURED_EVENT, onScreenshotCaptured);

    // Failures to subscribe are left to the page's unhandled-rejection counter.
    void (async () => {
      keep(await listen<unknown>('shortcut-triggered', (e) => handleMode(e.payload)));
      if (!active) return;
      keep(await listen<unknown>('native-screenshot-captured', (e) => void intake(e.payload, 'native-selector')));
      if (!active) return;
      // The back end holds captures until then.
      await invoke('main_page_listening');
      const initial = await invoke<unknown>('take_initial_capture_mode');
      // The back end hands this request out only once, so it is served even if the view changed meanwhile.
      if (initial !== null && initial !== undefined) handleMode(initial);
    })();

    return () => {
      active = false;
      window.removeEventListener(SCREENSHOT_CAPTURED_EVENT, onScreenshotCaptured);
      for (const stop of stops.splice(0)) stop();
    };
  }, [view, openWorkspace, setCaptureMode, addScreenshot]);
}
