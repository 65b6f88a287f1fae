import { Camera, Keyboard, Settings, type LucideIcon } from 'lucide-react';
import type { ImageFormat } from './appSettings.ts';

export type SettingsTabId = 'general' | 'hotkeys' | 'capture';

export interface SettingsTab {
  id: SettingsTabId;
  label: string;
  icon: LucideIcon;
}

export const settingsTabs: readonly SettingsTab[] = [
  { id: 'general', label: 'General', icon: Settings },
  { id: 'hotkeys', label: 'Hotkeys', icon: Keyboard },
  { id: 'capture', label: 'Capture', icon: Camera },
];

export const imageFormatOptions: readonly ImageFormat[] = ['png', 'jpg', 'webp'];
