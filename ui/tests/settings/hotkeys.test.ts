import { afterEach, describe, expect, it, vi } from 'vitest';
import { captureModeOptions } from '../../src/settings/captureModeOptions.ts';
import {
  canonicalHotkey,
  defaultCaptureHotkeys,
  findHotkeyConflict,
  formatHotkey,
  formatHotkeyList,
  hotkeyFromKeyEvent,
  isCaptureHotkeyEvent,
  type HotkeyKeyEvent,
} from '../../src/settings/hotkeys.ts';

const press = (key: string, mods: Partial<HotkeyKeyEvent> = {}): HotkeyKeyEvent => ({
  key,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  repeat: false,
  ...mods,
});

describe('formatHotkey', () => {
  it.each([
    ['ctrl+shift+a', 'Ctrl+Shift+A'],
    ['alt+printscreen', 'Alt+PrtSc'],
    ['ctrl+pageup', 'Ctrl+pageup'],
    ['control+option+cmd+f12', 'Ctrl+Option+Cmd+F12'],
    ['meta+space', 'Meta+Space'],
    ['ctrl+shift+plus', 'Ctrl+Shift+Plus'],
    [' Shift + Escape ', 'Shift+Esc'],
    ['ctrl+PageDown', 'Ctrl+PageDown'],
  ])('%s shows as %s', (binding, shown) => {
    expect(formatHotkey(binding)).toBe(shown);
  });

  describe('the platform key', () => {
    afterEach(() => vi.restoreAllMocks());

    it.each([
      ['Win32', 'super+arrowleft', 'Win+←'],
      ['Win32', 'win+a', 'Win+A'],
      ['Linux x86_64', 'super+arrowleft', 'Super+←'],
      ['Linux x86_64', 'win+a', 'Super+A'],
    ])('on %s %s shows as %s', (platform, binding, shown) => {
      vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
      expect(formatHotkey(binding)).toBe(shown);
    });
  });

  it('joins a list with commas', () => {
    expect(formatHotkeyList(defaultCaptureHotkeys().fullscreen)).toBe('PrtSc, Ctrl+Shift+F');
  });
});

describe('hotkeyFromKeyEvent', () => {
  it.each<[string, HotkeyKeyEvent, string | undefined]>([
    ['Ctrl+Shift+A', press('A', { ctrlKey: true, shiftKey: true }), 'ctrl+shift+a'],
    ['the Windows key with Shift and S', press('S', { metaKey: true, shiftKey: true }), 'shift+super+s'],
    ['Alt+PrintScreen', press('PrintScreen', { altKey: true }), 'alt+printscreen'],
    ['Print', press('Print'), 'printscreen'],
    ['Ctrl+Space', press(' ', { ctrlKey: true }), 'ctrl+space'],
    ['F5 alone', press('F5'), 'f5'],
    ['an arrow', press('ArrowDown', { ctrlKey: true }), 'ctrl+arrowdown'],
    ['another named key', press('PageUp', { altKey: true }), 'alt+pageup'],
    ['the shifted character', press('!', { shiftKey: true }), 'shift+!'],
    ['Ctrl alone', press('Control', { ctrlKey: true }), undefined],
    ['Escape alone', press('Escape'), undefined],
    ['an auto-repeated press', press('a', { ctrlKey: true, repeat: true }), undefined],
    // Ctrl+Shift+= on a US layout: "+" joins tokens, so the key is stored by the name the back end reads.
    ['the plus key', press('+', { ctrlKey: true, shiftKey: true }), 'ctrl+shift+plus'],
    ['Super alone', press('Super'), undefined],
    ['Hyper alone', press('Hyper'), undefined],
    ['AltGr alone', press('AltGraph', { altKey: true, ctrlKey: true }), undefined],
    ['the platform key by name', press('Meta', { metaKey: true }), undefined],
  ])('%s', (_name, event, binding) => {
    expect(hotkeyFromKeyEvent(event)).toBe(binding);
  });

  it('adds super for a platform key the recorder saw held though the event does not flag it', () => {
    expect(hotkeyFromKeyEvent(press('s'), true)).toBe('super+s');
    expect(hotkeyFromKeyEvent(press('S', { shiftKey: true, metaKey: true }), true)).toBe('shift+super+s');
  });
});

describe('comparing bindings', () => {
  it('treats the platform key names as one key', () => {
    expect(new Set(['Super+A', 'meta+a', ' command+a', 'cmd+a'].map(canonicalHotkey))).toEqual(new Set(['command+a']));
  });

  it.each<[string, HotkeyKeyEvent, boolean]>([
    ['a default binding', press('A', { ctrlKey: true, shiftKey: true }), true],
    ['PrintScreen', press('PrintScreen'), true],
    ['a binding of no mode', press('B', { ctrlKey: true }), false],
    ['a repeat of a binding', press('A', { ctrlKey: true, shiftKey: true, repeat: true }), false],
  ])('isCaptureHotkeyEvent: %s', (_name, event, expected) => {
    expect(isCaptureHotkeyEvent(event, defaultCaptureHotkeys())).toBe(expected);
  });

  it('matches the super key against a stored meta binding', () => {
    const hotkeys = { ...defaultCaptureHotkeys(), region: ['meta+r'] };
    expect(isCaptureHotkeyEvent(press('r', { metaKey: true }), hotkeys)).toBe(true);
  });

  it.each([
    ['another mode holds it', 'ctrl+shift+a', 'fullscreen', { mode: 'region', binding: 'ctrl+shift+a' }],
    ['its own mode does not count', 'ctrl+shift+a', 'region', undefined],
    ['input is trimmed and lower-cased', ' Ctrl+Shift+M ', 'region', { mode: 'monitor', binding: 'ctrl+shift+m' }],
    ['no canonical forms: super and command differ', 'command+a', 'region', undefined],
  ] as const)('findHotkeyConflict: %s', (_name, binding, ownMode, expected) => {
    const hotkeys = { ...defaultCaptureHotkeys(), window: ['super+a'] };
    expect(findHotkeyConflict(binding, hotkeys, ownMode)).toEqual(expected);
  });
});

describe('captureModeOptions', () => {
  it('lists the five modes in order with their shortcut texts', () => {
    expect(captureModeOptions(defaultCaptureHotkeys()).map(({ mode, label, shortcut }) => [mode, label, shortcut])).toEqual([
      ['fullscreen', 'All Screens', 'PrtSc, Ctrl+Shift+F'],
      ['monitor', 'Monitor', 'Ctrl+Shift+M'],
      ['region', 'Region', 'Ctrl+Shift+A, Ctrl+Alt+A'],
      ['window', 'Window', 'Alt+PrtSc, Ctrl+Shift+W'],
      ['scrolling', 'Scrolling', 'Ctrl+Shift+S'],
    ]);
  });
});
