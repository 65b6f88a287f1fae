// The quick editor's keys are the main editor's: its key tests (`keyTests.ts`), its tool letters
// (`toolShortcuts.ts`) limited to the quick editor's tools, and its hotkey labels.
import { toolForKey as editorToolForKey } from '../editor/toolShortcuts.ts';
import { QUICK_TOOLS, type QuickTool } from './quickEditorTools.ts';

export { isCopyShortcut, isSaveShortcut, isTypingTarget } from '../editor/keyTests.ts';
export { copyHotkeyLabel as copyShortcutLabel, saveHotkeyLabel as saveShortcutLabel, withHotkey as withShortcut } from '../editor/hotkeyLabels.ts';

const quickTools: readonly QuickTool[] = QUICK_TOOLS.map((info) => info.tool);

/** The quick editor's tool whose letter was pressed without Ctrl, Meta or Alt; Shift allowed. */
export function toolForKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): QuickTool | undefined {
  return editorToolForKey(event, quickTools) as QuickTool | undefined;
}
