import { isCaptureHotkeyEvent, type CaptureHotkeys } from '../settings/hotkeys.ts';
import type { EditorTool } from './types.ts';

/** The parts of a key press the editor's keys look at. */
export type EditorKeyEvent = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey' | 'repeat'>;

export interface ToolShortcut {
  tool: EditorTool;
  /** Lower case, compared with the lower-cased key name. */
  key: string;
  label: string;
}

export const toolShortcutTable: readonly ToolShortcut[] = (
  [
    ['select', 'v'],
    ['hand', 'h'],
    ['arrow', 'a'],
    ['rectangle', 'r'],
    ['ellipse', 'e'],
    ['line', 'l'],
    ['freehand', 'f'],
    ['text', 't'],
    ['textbox', 'x'],
    ['speech', 's'],
    ['blur', 'b'],
    ['pixelate', 'p'],
    ['highlight', 'i'],
    ['step', 'n'],
    ['crop', 'c'],
  ] as const
).map(([tool, key]) => ({ tool, key, label: key.toUpperCase() }));

const toolByKey = new Map(toolShortcutTable.map((row) => [row.key, row.tool]));
const labelByTool = new Map(toolShortcutTable.map((row) => [row.tool, row.label]));

/** Whether a key press is meant for a text field: inputs, text areas, lists and editable content. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  const tag = target.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (!(target instanceof HTMLElement)) return false;
  // Not every engine reports isContentEditable; the attribute, on the element or above it, decides then.
  return target.isContentEditable === true || target.closest(EDITABLE_SELECTOR) !== null;
}

const EDITABLE_SELECTOR = '[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]';

export function hasCommandModifier(event: EditorKeyEvent): boolean {
  return event.ctrlKey || event.metaKey;
}

const keyOf = (event: EditorKeyEvent) => event.key.toLowerCase();

export function isUndoShortcut(event: EditorKeyEvent): boolean {
  return hasCommandModifier(event) && !event.shiftKey && !event.altKey && keyOf(event) === 'z';
}

export function isRedoShortcut(event: EditorKeyEvent): boolean {
  const key = keyOf(event);
  return hasCommandModifier(event) && !event.altKey && ((event.shiftKey && key === 'z') || key === 'y');
}

export function isCopyShortcut(event: EditorKeyEvent): boolean {
  return hasCommandModifier(event) && !event.altKey && keyOf(event) === 'c';
}

export function isSaveShortcut(event: EditorKeyEvent): boolean {
  return hasCommandModifier(event) && !event.altKey && keyOf(event) === 's';
}

/**
 * What a save key press does. A capture hotkey's combination stays with the capture, held down
 * too: its auto-repeats count as that hotkey (the recorder's combination builder gives none for a
 * repeat). Any other repeat is swallowed, so a held key saves once, not over and over.
 */
export function saveKeyAction(event: EditorKeyEvent, hotkeys: CaptureHotkeys): 'capture-hotkey' | 'repeat' | 'save' {
  if (isCaptureHotkeyEvent({ ...pickHotkeyFields(event), repeat: false }, hotkeys)) return 'capture-hotkey';
  return event.repeat ? 'repeat' : 'save';
}

function pickHotkeyFields({ key, ctrlKey, altKey, shiftKey, metaKey, repeat }: EditorKeyEvent): EditorKeyEvent {
  return { key, ctrlKey, altKey, shiftKey, metaKey, repeat };
}

export const commandKeyLabel = (): string => 'Ctrl';
export const copyHotkeyLabel = (): string => `${commandKeyLabel()}+C`;
export const saveHotkeyLabel = (): string => `${commandKeyLabel()}+S`;
export const undoHotkeyLabel = (): string => `${commandKeyLabel()}+Z`;
export const redoHotkeyLabel = (): string => `${commandKeyLabel()}+Shift+Z`;

export function withHotkey(label: string, hotkey: string): string {
  return `${label} (${hotkey})`;
}

/** The tool a plain letter selects; none with Ctrl, Meta or Alt, or outside the allowed tools. */
export function toolForKey(event: EditorKeyEvent, allowedTools?: readonly EditorTool[]): EditorTool | undefined {
  if (event.ctrlKey || event.metaKey || event.altKey) return undefined;
  const tool = toolByKey.get(keyOf(event));
  if (tool === undefined || (allowedTools && !allowedTools.includes(tool))) return undefined;
  return tool;
}

export function toolKeyLabel(tool: EditorTool): string {
  return labelByTool.get(tool) ?? '';
}
