export type CaptureMode = 'fullscreen' | 'monitor' | 'region' | 'window' | 'scrolling';

/** The order of the hotkey lists, the sidebar and every search through the hotkeys. */
export const captureModeOrder: readonly CaptureMode[] = ['fullscreen', 'monitor', 'region', 'window', 'scrolling'];

export function isCaptureMode(value: unknown): value is CaptureMode {
  return typeof value === 'string' && (captureModeOrder as readonly string[]).includes(value);
}

/** Other texts about the monitor mode are built from this word. */
export const monitorModeLabel = 'Monitor';
/** How messages name the monitor mode. */
export const monitorModePhrase = 'active monitor';

export const captureModeTitles: Readonly<Record<CaptureMode, string>> = {
  fullscreen: 'All Screens',
  monitor: `${monitorModeLabel} Capture`,
  region: 'Region Selection',
  window: 'Window Capture',
  scrolling: 'Scrolling Capture',
};
