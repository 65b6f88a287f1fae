import { describe, expect, it, vi } from 'vitest';
import { copyHotkeyLabel, redoHotkeyLabel, saveHotkeyLabel, undoHotkeyLabel, withHotkey } from '../../src/editor/hotkeyLabels.ts';
import { isCopyShortcut, isRedoShortcut, isSaveShortcut, isTypingTarget, isUndoShortcut } from '../../src/editor/keyTests.ts';
import { handleToolbarKey, type ToolbarKeyTargets } from '../../src/editor/toolbarKeys.ts';
import { toolForKey, toolKeyLabel, toolShortcutTable } from '../../src/editor/toolShortcuts.ts';
import { defaultCaptureHotkeys } from '../../src/settings/hotkeys.ts';

type Mods = Partial<Pick<KeyboardEvent, 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey' | 'repeat'>>;

function keyDown(key: string, mods: Mods = {}, target: EventTarget = document.body): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true, ...mods });
  Object.defineProperty(event, 'target', { value: target });
  return event;
}

function targets(overrides: Partial<ToolbarKeyTargets> = {}): ToolbarKeyTargets {
  return {
    canCopy: true,
    canSave: true,
    captureHotkeys: defaultCaptureHotkeys(),
    copy: vi.fn(),
    save: vi.fn(),
    ...overrides,
  };
}

describe('tool table', () => {
  it('gives every tool its own letter, labelled in capitals', () => {
    expect(toolShortcutTable.map((row) => `${row.tool}:${row.key}:${row.label}`)).toEqual([
      'select:v:V', 'hand:h:H', 'arrow:a:A', 'rectangle:r:R', 'ellipse:e:E', 'line:l:L', 'freehand:f:F', 'text:t:T',
      'textbox:x:X', 'speech:s:S', 'blur:b:B', 'pixelate:p:P', 'highlight:i:I', 'step:n:N', 'crop:c:C',
    ]);
    expect(toolKeyLabel('speech')).toBe('S');
  });

  it.each<[string, string, Mods, string | undefined, string[] | undefined]>([
    ['a letter', 's', {}, 'speech', undefined],
    ['Shift with a letter', 'R', { shiftKey: true }, 'rectangle', undefined],
    ['Alt with a letter', 'r', { altKey: true }, undefined, undefined],
    ['Ctrl with a letter', 'c', { ctrlKey: true }, undefined, undefined],
    ['Meta with a letter', 'c', { metaKey: true }, undefined, undefined],
    ['a key no tool has', 'q', {}, undefined, undefined],
    ['a tool outside the allowed list', 'h', {}, undefined, ['arrow', 'select']],
    ['a tool inside the allowed list', 'a', {}, 'arrow', ['arrow', 'select']],
  ])('%s', (_name, key, mods, tool, allowed) => {
    expect(toolForKey(keyDown(key, mods), allowed as never)).toBe(tool);
  });
});

describe('hotkey labels', () => {
  it('name the command keys with Ctrl', () => {
    expect([undoHotkeyLabel(), redoHotkeyLabel(), copyHotkeyLabel(), saveHotkeyLabel()]).toEqual([
      'Ctrl+Z', 'Ctrl+Shift+Z', 'Ctrl+C', 'Ctrl+S',
    ]);
    expect(withHotkey('Undo', undoHotkeyLabel())).toBe('Undo (Ctrl+Z)');
  });
});

describe('isTypingTarget', () => {
  const editable = document.createElement('div');
  editable.setAttribute('contenteditable', 'true');
  document.body.append(editable);
  it.each<[string, EventTarget | null, boolean]>([
    ['an input', document.createElement('input'), true],
    ['a text area', document.createElement('textarea'), true],
    ['a select', document.createElement('select'), true],
    ['editable content', editable, true],
    ['a button', document.createElement('button'), false],
    ['the body', document.body, false],
    ['a canvas', document.createElement('canvas'), false],
    ['the window', window, false],
    ['nothing', null, false],
  ])('%s', (_name, target, expected) => {
    expect(isTypingTarget(target)).toBe(expected);
  });
});

describe('command keys', () => {
  const input = document.createElement('input');
  const command = (event: KeyboardEvent) =>
    isUndoShortcut(event) ? 'undo' : isRedoShortcut(event) ? 'redo' : isCopyShortcut(event) ? 'copy' : isSaveShortcut(event) ? 'save' : null;
  type Row = [string, string, Mods, 'undo' | 'redo' | 'copy' | 'save' | null];
  it.each<Row>([
    ['Ctrl+Z undoes', 'z', { ctrlKey: true }, 'undo'],
    ['Meta+Z undoes', 'z', { metaKey: true }, 'undo'],
    ['Ctrl+Shift+Z redoes', 'Z', { ctrlKey: true, shiftKey: true }, 'redo'],
    ['Ctrl+Y redoes', 'y', { ctrlKey: true }, 'redo'],
    ['Ctrl+Shift+Y redoes', 'Y', { ctrlKey: true, shiftKey: true }, 'redo'],
    ['Meta+Y redoes', 'y', { metaKey: true }, 'redo'],
    ['Ctrl+C copies', 'c', { ctrlKey: true }, 'copy'],
    ['Ctrl+Shift+C copies', 'C', { ctrlKey: true, shiftKey: true }, 'copy'],
    ['Ctrl+S saves', 's', { ctrlKey: true }, 'save'],
    ['Meta+Shift+S saves', 'S', { metaKey: true, shiftKey: true }, 'save'],
    ['Ctrl+Alt+Z is none', 'z', { ctrlKey: true, altKey: true }, null],
    ['Ctrl+Alt+Y is none', 'y', { ctrlKey: true, altKey: true }, null],
    ['Ctrl+Alt+C is none', 'c', { ctrlKey: true, altKey: true }, null],
    ['Ctrl+Alt+S is none', 's', { ctrlKey: true, altKey: true }, null],
    ['a plain letter is none', 'z', {}, null],
    ['Shift with a letter is none', 'C', { shiftKey: true }, null],
  ])('%s', (_name, key, mods, expected) => {
    expect(command(keyDown(key, mods))).toBe(expected);
  });

  type ToolbarRow = [string, string, Mods, EventTarget | undefined, 'copy' | 'save' | null, boolean];
  it.each<ToolbarRow>([
    ['Ctrl+C copies', 'c', { ctrlKey: true }, undefined, 'copy', true],
    ['Meta+C copies', 'c', { metaKey: true }, undefined, 'copy', true],
    ['Ctrl+S saves', 's', { ctrlKey: true }, undefined, 'save', true],
    ['Meta+S saves', 's', { metaKey: true }, undefined, 'save', true],
    ['Ctrl+Shift+S stays with the scrolling capture', 'S', { ctrlKey: true, shiftKey: true }, undefined, null, false],
    ['a held Ctrl+Shift+S stays with the capture', 'S', { ctrlKey: true, shiftKey: true, repeat: true }, undefined, null, false],
    ['a held Ctrl+S saves once only', 's', { ctrlKey: true, repeat: true }, undefined, null, true],
    ['Ctrl+Alt+S does nothing', 's', { ctrlKey: true, altKey: true }, undefined, null, false],
    ['Ctrl+Z is not the toolbar\'s', 'z', { ctrlKey: true }, undefined, null, false],
    ['Ctrl+C in a text field is the field\'s own', 'c', { ctrlKey: true }, input, null, false],
    ['Ctrl+S in a text field is the field\'s own', 's', { ctrlKey: true }, input, null, false],
  ])('toolbar: %s', (_name, key, mods, target, action, prevented) => {
    const t = targets();
    const event = keyDown(key, mods, target);
    handleToolbarKey(event, t);
    expect(t.copy).toHaveBeenCalledTimes(action === 'copy' ? 1 : 0);
    expect(t.save).toHaveBeenCalledTimes(action === 'save' ? 1 : 0);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it.each<[string, Partial<ToolbarKeyTargets>, string]>([
    ['copy while one runs', { canCopy: false }, 'c'],
    ['save while one runs', { canSave: false }, 's'],
  ])('%s still keeps the key from the page and runs nothing', (_name, guard, key) => {
    const t = targets(guard);
    const event = keyDown(key, { ctrlKey: true });
    handleToolbarKey(event, t);
    expect(event.defaultPrevented).toBe(true);
    expect([t.copy, t.save].every((fn) => vi.mocked(fn).mock.calls.length === 0)).toBe(true);
  });

  it.each<[string, string[], string, Mods, boolean]>([
    ['a user who binds Ctrl+S to a capture gives up the Save key', ['ctrl+s'], 's', { ctrlKey: true }, false],
    ['Ctrl+Shift+S saves once no capture holds it', ['ctrl+shift+q'], 'S', { ctrlKey: true, shiftKey: true }, true],
    ['a binding written with super matches Meta', ['super+s'], 's', { metaKey: true }, false],
    ['a binding must hold exactly the modifiers held', ['ctrl+s'], 'S', { ctrlKey: true, shiftKey: true }, true],
  ])('%s', (_name, scrolling, key, mods, saves) => {
    const t = targets({ captureHotkeys: { ...defaultCaptureHotkeys(), scrolling } });
    handleToolbarKey(keyDown(key, mods), t);
    expect(t.save).toHaveBeenCalledTimes(saves ? 1 : 0);
  });
});
