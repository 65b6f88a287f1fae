import { describe, expect, it } from 'vitest';
import {
  defaultAppSettings,
  defaultCaptureSettings,
  exportQuality,
  loadCaptureSettings,
  mistypedSettingKeys,
  normalizeSettings,
} from '../../src/settings/appSettings.ts';
import { defaultCaptureHotkeys } from '../../src/settings/hotkeys.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const defaults = defaultCaptureHotkeys();

describe('normalizeSettings', () => {
  it.each<[string, unknown, Partial<ReturnType<typeof defaultAppSettings>>]>([
    ['an empty object gives the defaults', {}, {}],
    ['a missing answer gives the defaults', null, {}],
    ['keeps stored values of the right type', { minimizeToTray: false, savePath: '/home/me/Shots', autoSave: true, imageFormat: 'webp' }, { minimizeToTray: false, savePath: '/home/me/Shots', autoSave: true, imageFormat: 'webp' }],
    ['replaces mistyped values key by key', { minimizeToTray: 'no', launchAtStartup: 1, savePath: 7, imageQuality: '80', captureDelay: null }, {}],
    ['"jpeg" is no format', { imageFormat: 'jpeg' }, {}],
    ['formats are matched exactly', { imageFormat: 'JPG' }, {}],
    ['numbers are not clamped', { imageQuality: 250, captureDelay: -2 }, { imageQuality: 250, captureDelay: -2 }],
  ])('%s', (_name, raw, expected) => {
    expect(normalizeSettings(raw)).toEqual({ ...defaultAppSettings(), ...expected });
  });

  it('drops keys it does not know', () => {
    expect(Object.keys(normalizeSettings({ hotkeyRegion: 'ctrl+a', theme: 'dark' })).sort()).toEqual(
      Object.keys(defaultAppSettings()).sort(),
    );
  });
});

describe('mistypedSettingKeys', () => {
  it.each<[string, unknown, string[]]>([
    ['no file', {}, []],
    ['a missing answer', null, []],
    ['values of their types', { minimizeToTray: false, savePath: '/s', imageFormat: 'jpg', imageQuality: 80, captureHotkeys: { region: ['ctrl+a'] } }, []],
    ['unknown keys are no fault', { theme: 'dark', hotkeyRegion: 'ctrl+a' }, []],
    [
      'each mistyped value, in the order of the settings',
      { windowsElementDetectionEnabled: 'true', minimizeToTray: 'no', launchAtStartup: 1, savePath: 7, imageQuality: '80', captureDelay: null, autoSave: true },
      ['minimizeToTray', 'launchAtStartup', 'savePath', 'imageQuality', 'captureDelay', 'windowsElementDetectionEnabled'],
    ],
    ['a format that is none of the three', { imageFormat: 'jpeg' }, ['imageFormat']],
    ['hotkey lists that are not lists of texts', { captureHotkeys: { region: 'ctrl+a' } }, ['captureHotkeys']],
    ['a hotkey list holding a number', { captureHotkeys: { window: ['ctrl+w', 5] } }, ['captureHotkeys']],
    ['hotkeys as an array', { captureHotkeys: [] }, ['captureHotkeys']],
    ['the empty hotkey values that stand for none', { captureHotkeys: null }, []],
  ])('%s', (_name, raw, expected) => {
    expect(mistypedSettingKeys(raw)).toEqual(expected);
  });

  it('counts every key of an answer that is no object', () => {
    expect(mistypedSettingKeys([1, 2])).toEqual(Object.keys(defaultAppSettings()));
    expect(mistypedSettingKeys(5)).toHaveLength(9);
  });
});

describe('capture hotkeys of stored settings', () => {
  it.each<[string, unknown, Partial<typeof defaults>]>([
    ['cleans a stored list and fills missing modes', { captureHotkeys: { region: ['  Ctrl+Shift+X ', 5, ''] } }, { region: ['ctrl+shift+x'] }],
    ['an empty list gives that mode its defaults', { captureHotkeys: { window: [] } }, {}],
    ['keeps order and duplicates', { captureHotkeys: { monitor: ['f2', 'ctrl+m', 'f2'] } }, { monitor: ['f2', 'ctrl+m', 'f2'] }],
    ['a list in place of the object gives the defaults', { captureHotkeys: ['ctrl+a'] }, {}],
    ['legacy keys without captureHotkeys', { hotkeyRegion: 'Control+Shift+A / Win+PrtSc' }, { region: ['ctrl+shift+a', 'super+printscreen'] }],
    ['legacy tokens are renamed', { hotkeyMonitor: 'Option+Print Screen/Cmd+M' }, { monitor: ['alt+printscreen', 'command+m'] }],
    ['a legacy key of blanks keeps its default', { hotkeyRegion: '   ', hotkeyWindow: 'f9' }, { window: ['f9'] }],
    ['legacy keys beside captureHotkeys are ignored', { captureHotkeys: {}, hotkeyRegion: 'ctrl+r' }, {}],
    ['a mistyped captureHotkeys still keeps legacy keys out', { captureHotkeys: 'ctrl+a', hotkeyRegion: 'ctrl+r' }, {}],
    ['captureHotkeys of false lets legacy keys in', { captureHotkeys: false, hotkeyScrolling: 'ctrl+alt+s' }, { scrolling: ['ctrl+alt+s'] }],
  ])('%s', (_name, raw, expected) => {
    expect(normalizeSettings(raw).captureHotkeys).toEqual({ ...defaults, ...expected });
  });
});

describe('exportQuality', () => {
  it.each<[string, Parameters<typeof exportQuality>, number | undefined]>([
    ['png is lossless whatever the quality', ['png', 50], undefined],
    ['a percentage becomes a fraction', ['jpg', 85], 0.85],
    ['above 100 is clamped', ['webp', 250], 1],
    ['below 1 is clamped', ['jpg', 0], 0.01],
  ])('%s', (_name, args, expected) => {
    expect(exportQuality(...args)).toBe(expected);
  });
});

describe('loadCaptureSettings', () => {
  const host = useFakeHost();

  it('reads the six capture fields, non-finite numbers giving the defaults', async () => {
    host().handle('get_settings', {
      imageFormat: 'jpg',
      imageQuality: 70,
      captureDelay: 'soon',
      autoSave: true,
      savePath: '/tmp/shots',
      windowsElementDetectionEnabled: true,
      minimizeToTray: false,
    });
    expect(await loadCaptureSettings()).toEqual({
      imageFormat: 'jpg',
      imageQuality: 70,
      captureDelay: 0,
      autoSave: true,
      savePath: '/tmp/shots',
      windowsElementDetectionEnabled: true,
    });
  });

  it('answers the defaults when the read fails', async () => {
    host().handle('get_settings', () => {
      throw 'Failed to read settings: permission denied';
    });
    expect(await loadCaptureSettings()).toEqual(defaultCaptureSettings());
  });
});
