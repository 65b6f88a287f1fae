import type { EditorTool } from '../shared/annotation/types.ts';

export interface ToolShortcut {
  tool: EditorTool;
  /** Compared with the lower-cased key name of a key press. */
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

/** The tool a key press chooses; none while Ctrl, Meta or Alt is held, or outside the allowed tools. */
export function toolForKey(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>,
  allowedTools?: readonly EditorTool[],
): EditorTool | undefined {
  if (event.ctrlKey || event.metaKey || event.altKey) return undefined;
  const tool = toolByKey.get(event.key.toLowerCase());
  if (tool === undefined || (allowedTools && !allowedTools.includes(tool))) return undefined;
  return tool;
}

export function toolKeyLabel(tool: EditorTool): string {
  return labelByTool.get(tool) ?? '';
}
