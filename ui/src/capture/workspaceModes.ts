import { Camera, Monitor, MonitorUp, ScrollText, SquareDashedMousePointer, type LucideIcon } from 'lucide-react';
import { isCaptureMode, monitorModeLabel, type CaptureMode } from '../settings/captureMode.ts';

export interface WorkspaceMode {
  label: string;
  buttonLabel: string;
  icon: LucideIcon;
}

// The workspace shows a camera for the window mode, unlike the sidebar.
const modes: Readonly<Record<CaptureMode, WorkspaceMode>> = {
  fullscreen: { label: 'All Screens', buttonLabel: 'Capture All Screens', icon: MonitorUp },
  monitor: { label: monitorModeLabel, buttonLabel: `Capture ${monitorModeLabel}`, icon: Monitor },
  region: { label: 'Region', buttonLabel: 'Capture Region', icon: SquareDashedMousePointer },
  window: { label: 'Window', buttonLabel: 'Capture Window', icon: Camera },
  scrolling: { label: 'Scrolling', buttonLabel: 'Scrolling Capture', icon: ScrollText },
};

/** Texts and icon of the store's capture mode; any other text is shown as it is. */
export function workspaceModeOf(mode: string): WorkspaceMode {
  return isCaptureMode(mode) ? modes[mode] : { label: mode, buttonLabel: `Capture ${mode}`, icon: Camera };
}

/** "fullscreen" shows as "Fullscreen". */
export function capitalized(word: string): string {
  return word.charAt(0).toUpperCase() + word.slice(1);
}
