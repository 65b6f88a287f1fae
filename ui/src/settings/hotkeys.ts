// Hotkeys are lower-case "+"-joined tokens, modifiers first and the key last ("ctrl+shift+a"):
// the form in which the pages record, store and compare them and the back end registers them.

import { captureModeOrder, type CaptureMode } from './captureMode.ts';
import { isWindowsPlatform } from './platform.ts';

/** Each mode's bindings; after normalisation every list is non-empty. */
export type CaptureHotkeys = Record<CaptureMode, string[]>;

/** The built-in bindings; they match the back end's own defaults. A fresh record each call. */
export function defaultCaptureHotkeys(): CaptureHotkeys {
  return {
    fullscreen: ['printscreen', 'ctrl+shift+f'],
    monitor: ['ctrl+shift+m'],
    region: ['ctrl+shift+a', 'ctrl+alt+a'],
    window: ['alt+printscreen', 'ctrl+shift+w'],
    scrolling: ['ctrl+shift+s'],
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** The usable texts of a stored list, trimmed and lower-cased; the fallback when none is left. */
export function normalizeHotkeyList(value: unknown, fallback: readonly string[]): string[] {
  if (!Array.isArray(value)) return [...fallback];
  const bindings = value
    .filter((item): item is string => typeof item === 'string')
    .map((item) => item.trim().toLowerCase())
    .filter((item) => item !== '');
  return bindings.length > 0 ? bindings : [...fallback];
}

export function normalizeCaptureHotkeys(value: unknown): CaptureHotkeys {
  const defaults = defaultCaptureHotkeys();
  if (!isRecord(value)) return defaults;
  const result = {} as CaptureHotkeys;
  for (const mode of captureModeOrder) result[mode] = normalizeHotkeyList(value[mode], defaults[mode]);
  return result;
}

const legacyTokens: Readonly<Record<string, string>> = {
  option: 'alt',
  prtsc: 'printscreen',
  'print screen': 'printscreen',
  cmd: 'command',
  command: 'command',
  control: 'ctrl',
  win: 'super',
};

/** One binding of the old per-mode texts, in today's token names. */
export function normalizeLegacyHotkey(text: string): string {
  return text
    .split('+')
    .map((token) => token.trim().toLowerCase())
    .map((token) => legacyTokens[token] ?? token)
    .join('+');
}

const legacyKeys: ReadonlyArray<readonly [string, CaptureMode]> = [
  ['hotkeyFullscreen', 'fullscreen'],
  ['hotkeyMonitor', 'monitor'],
  ['hotkeyRegion', 'region'],
  ['hotkeyWindow', 'window'],
  ['hotkeyScrolling', 'scrolling'],
];

/** Older settings files hold one "/"-separated text per mode instead of `captureHotkeys`. */
export function legacyCaptureHotkeys(settings: unknown): CaptureHotkeys | undefined {
  if (!isRecord(settings)) return undefined;
  if (!legacyKeys.some(([key]) => typeof settings[key] === 'string')) return undefined;
  const result = defaultCaptureHotkeys();
  for (const [key, mode] of legacyKeys) {
    const text = settings[key];
    if (typeof text !== 'string' || text.trim() === '') continue;
    const bindings = text
      .split('/')
      .map((piece) => normalizeLegacyHotkey(piece.trim()))
      .filter((binding) => binding !== '');
    if (bindings.length > 0) result[mode] = bindings;
  }
  return result;
}

/**
 * The hotkeys of a stored settings object: `captureHotkeys` unless it is missing or one of the
 * empty values, else the legacy keys, else the defaults. Any other `captureHotkeys` value, however
 * unusable, keeps the legacy keys out.
 */
export function hotkeysFromSettings(settings: unknown): CaptureHotkeys {
  const stored = isRecord(settings) ? settings.captureHotkeys : undefined;
  const absent = stored === undefined || stored === null || stored === false || stored === 0 || stored === '';
  if (!absent) return normalizeCaptureHotkeys(stored);
  return legacyCaptureHotkeys(settings) ?? defaultCaptureHotkeys();
}

const modifierNames: Readonly<Record<string, string>> = {
  ctrl: 'Ctrl',
  control: 'Ctrl',
  alt: 'Alt',
  option: 'Option',
  shift: 'Shift',
  cmd: 'Cmd',
  command: 'Command',
  meta: 'Meta',
};

const keyNames: Readonly<Record<string, string>> = {
  printscreen: 'PrtSc',
  space: 'Space',
  escape: 'Esc',
  arrowup: '↑',
  arrowdown: '↓',
  arrowleft: '←',
  arrowright: '→',
  plus: 'Plus',
};

const functionKey = /^f\d{1,2}$/i;
const isSingleCharacter = (text: string) => [...text].length === 1;

/** Display text of a binding: "ctrl+shift+a" shows as "Ctrl+Shift+A". */
export function formatHotkey(binding: string): string {
  const platformKeyName = isWindowsPlatform() ? 'Win' : 'Super';
  return binding
    .split('+')
    .map((token) => {
      const trimmed = token.trim();
      const t = trimmed.toLowerCase();
      if (t === 'super' || t === 'win') return platformKeyName;
      const named = modifierNames[t] ?? keyNames[t];
      if (named) return named;
      if (functionKey.test(t) || isSingleCharacter(t)) return t.toUpperCase();
      return trimmed;
    })
    .join('+');
}

export function formatHotkeyList(bindings: readonly string[]): string {
  return bindings.map(formatHotkey).join(', ');
}

/** The parts of a key press that recording looks at. */
export type HotkeyKeyEvent = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey' | 'repeat'>;

/**
 * Names engines give the platform key. WebKitGTK reports Super and Hyper by name without setting
 * metaKey, so the recorder notes them held itself (`hotkeyFromKeyEvent`'s second argument).
 */
const platformKeys = new Set(['Meta', 'OS', 'Command', 'Super', 'Hyper']);
/** Keys that only change another key: pressed alone they record nothing, the recorder waits on. */
const modifierKeys = new Set(['Control', 'Alt', 'AltGraph', 'Shift', ...platformKeys]);

/** Whether a key press is the platform key itself (Super, Hyper, Meta, the Windows key). */
export function isPlatformKey(event: Pick<KeyboardEvent, 'key'>): boolean {
  return platformKeys.has(event.key);
}
const arrowKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);

/** The key token of a press, or undefined for a modifier alone and for Escape. */
export function hotkeyKeyName(event: Pick<KeyboardEvent, 'key'>): string | undefined {
  const k = event.key;
  if (modifierKeys.has(k)) return undefined;
  if (k === ' ') return 'space';
  // "+" joins a binding's tokens, so the key goes by the name the hotkey registration reads.
  if (k === '+') return 'plus';
  if (isSingleCharacter(k) || functionKey.test(k)) return k.toLowerCase();
  if (k === 'PrintScreen' || k === 'Print') return 'printscreen';
  // Escape is how the recorder is cancelled, so it is never a binding.
  if (k === 'Escape') return undefined;
  if (arrowKeys.has(k)) return k.toLowerCase();
  return k.toLowerCase();
}

/**
 * The binding a key press records, modifiers in the order ctrl, alt, shift, super.
 * `platformKeyHeld`: the platform key is down though the event does not say so (see `isPlatformKey`).
 */
export function hotkeyFromKeyEvent(event: HotkeyKeyEvent, platformKeyHeld = false): string | undefined {
  if (event.repeat) return undefined;
  const key = hotkeyKeyName(event);
  if (key === undefined) return undefined;
  const tokens: string[] = [];
  if (event.ctrlKey) tokens.push('ctrl');
  if (event.altKey) tokens.push('alt');
  if (event.shiftKey) tokens.push('shift');
  if (event.metaKey || platformKeyHeld) tokens.push('super');
  tokens.push(key);
  return tokens.join('+');
}

/** The form two bindings are compared in: the platform key's several names count as one. */
export function canonicalHotkey(binding: string): string {
  return binding
    .trim()
    .toLowerCase()
    .split('+')
    .map((token) => (token === 'cmd' || token === 'super' || token === 'meta' ? 'command' : token))
    .join('+');
}

/** Whether a key press is one of the capture hotkeys (which the global hotkey handles). */
export function isCaptureHotkeyEvent(event: HotkeyKeyEvent, hotkeys: CaptureHotkeys): boolean {
  const recorded = hotkeyFromKeyEvent(event);
  if (recorded === undefined) return false;
  const wanted = canonicalHotkey(recorded);
  return captureModeOrder.some((mode) => hotkeys[mode].some((binding) => canonicalHotkey(binding) === wanted));
}

export interface HotkeyConflict {
  mode: CaptureMode;
  binding: string;
}

/** The first other mode already holding exactly this binding (stored texts compared as they are). */
export function findHotkeyConflict(
  binding: string,
  hotkeys: CaptureHotkeys,
  ownMode: CaptureMode,
): HotkeyConflict | undefined {
  const wanted = binding.trim().toLowerCase();
  for (const mode of captureModeOrder) {
    if (mode === ownMode) continue;
    const found = hotkeys[mode].find((stored) => stored === wanted);
    if (found !== undefined) return { mode, binding: found };
  }
  return undefined;
}
