/** One top-level window as the back end lists it. */
export interface CapturableWindow {
  id: number;
  title: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The application's own windows carry its name in their title. */
const OWN_TITLE = 'Tarn Screenshot';

/** The windows worth offering: not the application's own, and with a title. */
export function listableWindows(list: unknown): CapturableWindow[] {
  if (!Array.isArray(list)) return [];
  return (list as CapturableWindow[]).filter(
    (win) => typeof win?.title === 'string' && !win.title.includes(OWN_TITLE) && win.title.trim() !== '',
  );
}
