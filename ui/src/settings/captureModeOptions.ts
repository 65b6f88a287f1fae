import { AppWindow, Monitor, MonitorUp, ScrollText, SquareDashedMousePointer, type LucideIcon } from 'lucide-react';
import { captureModeOrder, monitorModeLabel, type CaptureMode } from './captureMode.ts';
import { formatHotkeyList, type CaptureHotkeys } from './hotkeys.ts';

const sidebarModes: Readonly<Record<CaptureMode, { label: string; icon: LucideIcon }>> = {
  fullscreen: { label: 'All Screens', icon: MonitorUp },
  monitor: { label: monitorModeLabel, icon: Monitor },
  region: { label: 'Region', icon: SquareDashedMousePointer },
  window: { label: 'Window', icon: AppWindow },
  scrolling: { label: 'Scrolling', icon: ScrollText },
};

export interface CaptureModeOption {
  mode: CaptureMode;
  icon: LucideIcon;
  label: string;
  /** The mode's bindings as display text, e.g. "PrtSc, Ctrl+Shift+F". */
  shortcut: string;
}

/** The sidebar's entries, in capture-mode order. */
export function captureModeOptions(hotkeys: CaptureHotkeys): CaptureModeOption[] {
  return captureModeOrder.map((mode) => ({ mode, ...sidebarModes[mode], shortcut: formatHotkeyList(hotkeys[mode]) }));
}
