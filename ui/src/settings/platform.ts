/**
 * Whether the page runs on Windows, judged by the web view's platform name, as the display
 * texts differ there (the platform key is "Win" on Windows and "Super" elsewhere).
 */
export function isWindowsPlatform(): boolean {
  return /win/i.test(navigator.platform);
}
