import { invoke } from '../bridge/index.ts';
import { defaultCaptureHotkeys, hotkeysFromSettings, type CaptureHotkeys } from './hotkeys.ts';

export type ImageFormat = 'png' | 'jpg' | 'webp';

/** settings.json as the settings panel writes it: always these nine keys and no other. */
export interface AppSettings {
  captureHotkeys: CaptureHotkeys;
  minimizeToTray: boolean;
  launchAtStartup: boolean;
  savePath: string;
  autoSave: boolean;
  imageFormat: ImageFormat;
  /** Percent; the settings panel offers 1 to 100, stored values are not clamped. */
  imageQuality: number;
  /** Seconds; the settings panel offers 0 to 10, stored values are not clamped. */
  captureDelay: number;
  windowsElementDetectionEnabled: boolean;
}

export function defaultAppSettings(): AppSettings {
  return {
    captureHotkeys: defaultCaptureHotkeys(),
    minimizeToTray: true,
    launchAtStartup: true,
    savePath: '',
    autoSave: false,
    imageFormat: 'png',
    imageQuality: 100,
    captureDelay: 0,
    windowsElementDetectionEnabled: false,
  };
}

/** What captures, exports and the overlay page read at the moment of use. */
export type CaptureSettings = Pick<
  AppSettings,
  'imageFormat' | 'imageQuality' | 'captureDelay' | 'windowsElementDetectionEnabled' | 'autoSave' | 'savePath'
>;

export function defaultCaptureSettings(): CaptureSettings {
  const { imageFormat, imageQuality, captureDelay, windowsElementDetectionEnabled, autoSave, savePath } =
    defaultAppSettings();
  return { imageFormat, imageQuality, captureDelay, windowsElementDetectionEnabled, autoSave, savePath };
}

type Stored = Record<string, unknown>;

function asStored(raw: unknown): Stored {
  return typeof raw === 'object' && raw !== null ? (raw as Stored) : {};
}

// Exact texts only: "jpeg" or "JPG" are not formats the back end writes.
function imageFormatOf(value: unknown): ImageFormat {
  return value === 'jpg' || value === 'webp' ? value : 'png';
}

const boolOr = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);
const textOr = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);

/** A complete `AppSettings` from whatever "get_settings" answered, key by key; other keys are dropped. */
export function normalizeSettings(raw: unknown): AppSettings {
  const stored = asStored(raw);
  const defaults = defaultAppSettings();
  const numberOr = (value: unknown, fallback: number) => (typeof value === 'number' ? value : fallback);
  return {
    captureHotkeys: hotkeysFromSettings(stored),
    minimizeToTray: boolOr(stored.minimizeToTray, defaults.minimizeToTray),
    launchAtStartup: boolOr(stored.launchAtStartup, defaults.launchAtStartup),
    savePath: textOr(stored.savePath, defaults.savePath),
    autoSave: boolOr(stored.autoSave, defaults.autoSave),
    imageFormat: imageFormatOf(stored.imageFormat),
    imageQuality: numberOr(stored.imageQuality, defaults.imageQuality),
    captureDelay: numberOr(stored.captureDelay, defaults.captureDelay),
    windowsElementDetectionEnabled: boolOr(stored.windowsElementDetectionEnabled, defaults.windowsElementDetectionEnabled),
  };
}

const captureModes = ['fullscreen', 'monitor', 'region', 'window', 'scrolling'] as const;

function holdsHotkeyLists(value: unknown): boolean {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const lists = value as Stored;
  return captureModes.every((mode) => {
    const list = lists[mode];
    return list === undefined || (Array.isArray(list) && list.every((binding) => typeof binding === 'string'));
  });
}

const expectedTypes: ReadonlyArray<readonly [keyof AppSettings, (value: unknown) => boolean]> = [
  // The empty values stand for no lists at all, as hotkeysFromSettings reads them.
  ['captureHotkeys', (value) => value === null || value === false || value === 0 || value === '' || holdsHotkeyLists(value)],
  ['minimizeToTray', (value) => typeof value === 'boolean'],
  ['launchAtStartup', (value) => typeof value === 'boolean'],
  ['savePath', (value) => typeof value === 'string'],
  ['autoSave', (value) => typeof value === 'boolean'],
  ['imageFormat', (value) => value === 'png' || value === 'jpg' || value === 'webp'],
  ['imageQuality', (value) => typeof value === 'number' && Number.isFinite(value)],
  ['captureDelay', (value) => typeof value === 'number' && Number.isFinite(value)],
  ['windowsElementDetectionEnabled', (value) => typeof value === 'boolean'],
];

/**
 * The keys of "get_settings"'s answer whose values normalizeSettings had to replace with their
 * defaults, in the order of `AppSettings`; a missing key is no fault. An answer that is no object
 * at all holds no settings, and every key counts.
 */
export function mistypedSettingKeys(raw: unknown): Array<keyof AppSettings> {
  if (raw === null || raw === undefined) return [];
  if (typeof raw !== 'object' || Array.isArray(raw)) return expectedTypes.map(([key]) => key);
  const stored = raw as Stored;
  return expectedTypes.filter(([key, fits]) => stored[key] !== undefined && !fits(stored[key])).map(([key]) => key);
}

/** The notice for settings that were read but hold values of the wrong type. */
export function mistypedSettingsText(keys: readonly string[]): string {
  return `Some settings in your settings file have values of the wrong type, so their defaults are used: ${keys.join(', ')}. Saving replaces them.`;
}

/** Reads the settings afresh; never fails (the defaults stand in for a failed read). */
export async function loadCaptureSettings(): Promise<CaptureSettings> {
  let stored: Stored;
  try {
    stored = asStored(await invoke('get_settings'));
  } catch {
    return defaultCaptureSettings();
  }
  const finiteOr = (value: unknown, fallback: number) =>
    typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  return {
    imageFormat: imageFormatOf(stored.imageFormat),
    imageQuality: finiteOr(stored.imageQuality, 100),
    captureDelay: finiteOr(stored.captureDelay, 0),
    windowsElementDetectionEnabled: boolOr(stored.windowsElementDetectionEnabled, false),
    autoSave: boolOr(stored.autoSave, false),
    savePath: textOr(stored.savePath, ''),
  };
}

const mimeTypes: Readonly<Record<ImageFormat, string>> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  webp: 'image/webp',
};

export function imageMimeType(format: ImageFormat): string {
  return mimeTypes[format];
}

/** The encoder quality (0.01 … 1) of an export; none for PNG, which is lossless. */
export function exportQuality(format: ImageFormat, quality: number): number | undefined {
  if (format === 'png') return undefined;
  // A quality that is no number at all gets the best one rather than a NaN the encoder rejects.
  if (!Number.isFinite(quality)) return 1;
  return Math.min(100, Math.max(1, quality)) / 100;
}
