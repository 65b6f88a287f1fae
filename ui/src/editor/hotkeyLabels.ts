/** The command modifier as the editor names it. */
export const commandKeyLabel = (): string => 'Ctrl';
export const copyHotkeyLabel = (): string => `${commandKeyLabel()}+C`;
export const saveHotkeyLabel = (): string => `${commandKeyLabel()}+S`;
export const undoHotkeyLabel = (): string => `${commandKeyLabel()}+Z`;
export const redoHotkeyLabel = (): string => `${commandKeyLabel()}+Shift+Z`;

/** "Undo (Ctrl+Z)". */
export function withHotkey(label: string, hotkey: string): string {
  return `${label} (${hotkey})`;
}
