import type { EditorTool } from '../editor/types.ts';

/** The tools the quick editor offers, in toolbar order; the main editor's hand and crop are left out. */
export type QuickTool = Exclude<EditorTool, 'hand' | 'crop'>;

export interface QuickToolInfo {
  tool: QuickTool;
  label: string;
  /** The letter that picks the tool, as shown. */
  key: string;
}

export const QUICK_TOOLS: readonly QuickToolInfo[] = [
  { tool: 'select', label: 'Select', key: 'V' },
  { tool: 'arrow', label: 'Arrow', key: 'A' },
  { tool: 'line', label: 'Line', key: 'L' },
  { tool: 'rectangle', label: 'Rectangle', key: 'R' },
  { tool: 'ellipse', label: 'Ellipse', key: 'E' },
  { tool: 'freehand', label: 'Freehand', key: 'F' },
  { tool: 'text', label: 'Text', key: 'T' },
  { tool: 'textbox', label: 'Text box', key: 'X' },
  { tool: 'speech', label: 'Speech bubble', key: 'S' },
  { tool: 'blur', label: 'Blur', key: 'B' },
  { tool: 'pixelate', label: 'Pixelate', key: 'P' },
  { tool: 'highlight', label: 'Highlight', key: 'I' },
  { tool: 'step', label: 'Step', key: 'N' },
];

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
