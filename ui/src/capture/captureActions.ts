import { invoke } from '../bridge/index.ts';
import { restoreMainWindow } from '../shared/restoreMainWindow.ts';
import type { NewScreenshot } from '../shared/screenshot.ts';
import type { Size } from '../shared/annotation/types.ts';
import { loadCaptureSettings } from '../settings/appSettings.ts';
import { monitorModePhrase } from '../settings/captureMode.ts';
import { recordDiagnosticEvent } from '../settings/diagnostics.ts';
import { acceptCapturedScreenshot, acceptCapturePayload, type CaptureIntakeDeps } from './acceptCapturePayload.ts';
import { describeError } from '../shared/describeError.ts';
import { showErrorBox } from '../shared/showErrorBox.ts';
import { trackCaptureIntake } from '../shared/captureIntakes.ts';
import { failedAsMinimized, RESTORE_TO_CAPTURE_TEXT } from './windowSelector/minimizedWindow.ts';

export interface CaptureActionDeps {
  getDimensions(): Size;
  addScreenshot(screenshot: NewScreenshot): void;
  openWindowSelector(): void;
  /** A wait the owner cancels when it goes away. */
  wait(ms: number): Promise<void>;
}

export interface CaptureActions {
  /** Starts a capture in the given mode; other texts do nothing. */
  startMode(mode: string): void;
  captureWindow(windowId: number): Promise<void>;
  acceptPayload(payload: unknown, source: string): Promise<void>;
  /** The scrolling hand-over's finished screenshot. */
  acceptScreenshotEvent(detail: unknown): Promise<void>;
}

type ScreenMode = 'fullscreen' | 'monitor';

export const PICKER_RESTORE_FAILURE = 'Failed to bring the main window forward for the window picker:';

const screenPhrases: Readonly<Record<ScreenMode, string>> = { fullscreen: 'all screens', monitor: monitorModePhrase };

const selections = {
  region: { command: 'start_region_selection', consoleText: 'Failed to start region selection:', boxText: 'Failed to open region selector: ' },
  scrolling: { command: 'start_scrolling_selection', consoleText: 'Failed to start scrolling selection:', boxText: 'Failed to open scrolling selector: ' },
} as const;

function sizeOf(reply: unknown): string {
  const { width, height } = (typeof reply === 'object' && reply !== null ? reply : {}) as Record<string, unknown>;
  return `${String(width)}x${String(height)}`;
}

export function createCaptureActions(deps: CaptureActionDeps): CaptureActions {
  const intake = (): CaptureIntakeDeps => ({ dimensions: deps.getDimensions(), addScreenshot: deps.addScreenshot, showCapture: () => restoreMainWindow() });
  const acceptPayload = (payload: unknown, source: string) => acceptCapturePayload(payload, source, intake());

  async function captureScreen(mode: ScreenMode): Promise<void> {
    try {
      const { captureDelay } = await loadCaptureSettings();
      if (captureDelay > 0) await deps.wait(captureDelay * 1000);
    } catch (error) {
      console.warn('Failed to apply capture delay:', error);
    }
    console.log(`[capture/${mode}] invoke_start`);
    const started = performance.now();
    try {
      const reply = await invoke('capture_screen', { mode, copyToCb: true, restoreWindow: true });
      console.log(`[capture/${mode}] backend_roundtrip=${(performance.now() - started).toFixed(1)}ms size=${sizeOf(reply)}`);
      await acceptPayload(reply, mode);
    } catch (error) {
      recordDiagnosticEvent('capture_failed');
      console.error(`${mode} capture failed:`, error);
      showErrorBox(`Failed to capture ${screenPhrases[mode]}: ${describeError(error)}`);
    }
  }

  async function startSelection(kind: keyof typeof selections): Promise<void> {
    const { command, consoleText, boxText } = selections[kind];
    try {
      await invoke(command);
    } catch (error) {
      recordDiagnosticEvent('capture_failed');
      console.error(consoleText, error);
      showErrorBox(boxText + describeError(error));
    }
  }

  return {
    startMode(mode) {
      switch (mode) {
        case 'fullscreen':
        case 'monitor':
          // Asked for, so on its way into the store: a quit just after it waits for it.
          void trackCaptureIntake(captureScreen(mode));
          break;
        case 'region':
        case 'scrolling':
          void startSelection(mode);
          break;
        case 'window':
          deps.openWindowSelector();
          // The picker lives in the main window, which may be in the tray.
          restoreMainWindow(PICKER_RESTORE_FAILURE);
          break;
      }
    },
    async captureWindow(windowId) {
      try {
        const reply = await invoke('capture_window', { windowId });
        await acceptPayload(reply, 'window');
      } catch (error) {
        recordDiagnosticEvent('capture_failed');
        console.error('Window capture failed:', error);
        showErrorBox(`Window capture failed: ${failedAsMinimized(error) ? RESTORE_TO_CAPTURE_TEXT : describeError(error)}`);
      }
    },
    acceptPayload,
    acceptScreenshotEvent: (detail) => acceptCapturedScreenshot(detail, intake()),
  };
}
