import { toolKeyLabel } from '../editor/toolShortcuts.ts';
import type { EditorTool } from '../shared/annotation/types.ts';

/** The tools the quick editor offers, in toolbar order; the main editor's hand and crop are left out. */
export type QuickTool = Exclude<EditorTool, 'hand' | 'crop'>;

export interface QuickToolInfo {
  tool: QuickTool;
  label: string;
  /** The letter that picks the tool, as shown. */
  key: string;
}

// The letters are the main editor's (`toolShortcuts.ts`).
export const QUICK_TOOLS: readonly QuickToolInfo[] = (
  [
    ['select', 'Select'],
    ['arrow', 'Arrow'],
    ['line', 'Line'],
    ['rectangle', 'Rectangle'],
    ['ellipse', 'Ellipse'],
    ['freehand', 'Freehand'],
    ['text', 'Text'],
    ['textbox', 'Text box'],
    ['speech', 'Speech bubble'],
    ['blur', 'Blur'],
    ['pixelate', 'Pixelate'],
    ['highlight', 'Highlight'],
    ['step', 'Step'],
  ] as const
).map(([tool, label]) => ({ tool, label, key: toolKeyLabel(tool) }));

export const quickEditorPalette = {
  accent: '#BC2026',
  secondary: '#1B2232',
  secondaryLight: '#2c3852',
  primary: '#A9B2BC',
  surface: '#ffffff',
} as const;

export const QUICK_SWATCHES: readonly string[] = [
  quickEditorPalette.accent,
  quickEditorPalette.secondary,
  quickEditorPalette.primary,
  '#ef4444',
  '#f59e0b',
  '#10b981',
  '#38bdf8',
  '#ffffff',
];

export const QUICK_STROKE_WIDTHS: readonly number[] = [2, 4, 6, 8, 12];

export const DEFAULT_COLOR = '#ef4444';
export const DEFAULT_STROKE_WIDTH = 4;
export const DEFAULT_FONT_SIZE = 24;
export const DEFAULT_FONT_FAMILY = 'Inter, sans-serif';
