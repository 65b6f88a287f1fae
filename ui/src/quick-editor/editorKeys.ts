import { QUICK_TOOLS, type QuickTool } from './quickEditorTools.ts';

type KeyTest = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>;

const withCommand = (event: KeyTest, letter: string) => (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === letter;

/** Ctrl or Meta with C, Alt not held; Shift allowed. */
export const isCopyShortcut = (event: KeyTest): boolean => withCommand(event, 'c');
/** Ctrl or Meta with S, Alt not held; Shift allowed. */
export const isSaveShortcut = (event: KeyTest): boolean => withCommand(event, 's');

/** Keys typed into a field belong to the field. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement || target.isContentEditable;
}

/** The tool whose letter was pressed without Ctrl, Meta or Alt; Shift allowed. */
export function toolForKey(event: KeyTest): QuickTool | undefined {
  if (event.ctrlKey || event.metaKey || event.altKey || event.key.length !== 1) return undefined;
  const letter = event.key.toUpperCase();
  return QUICK_TOOLS.find((info) => info.key === letter)?.tool;
}

const isApple = () => /Mac|iPhone|iPad/.test(navigator.platform);

export const copyShortcutLabel = (): string => `${isApple() ? '⌘' : 'Ctrl'}+C`;
export const saveShortcutLabel = (): string => `${isApple() ? '⌘' : 'Ctrl'}+S`;
export const withShortcut = (label: string, shortcut: string): string => `${label} (${shortcut})`;
