import type { LucideIcon } from 'lucide-react';
import { ArrowRight, Crop, Droplets, Grid3x3, Hand, Hash, Highlighter, MessageSquare, Minus, MousePointer2, Pencil, RectangleHorizontal, Circle, Square, Type } from 'lucide-react';
import type { EditorTool, LineStyle } from '../shared/annotation/types.ts';

export interface ToolbarTool {
  tool: EditorTool;
  label: string;
  icon: LucideIcon;
}

export const toolbarToolGroups: readonly (readonly ToolbarTool[])[] = [
  [
    { tool: 'select', label: 'Select', icon: MousePointer2 },
    { tool: 'hand', label: 'Hand', icon: Hand },
  ],
  [
    { tool: 'arrow', label: 'Arrow', icon: ArrowRight },
    { tool: 'rectangle', label: 'Rectangle', icon: RectangleHorizontal },
    { tool: 'ellipse', label: 'Ellipse', icon: Circle },
    { tool: 'line', label: 'Line', icon: Minus },
  ],
  [
    { tool: 'freehand', label: 'Freehand', icon: Pencil },
    { tool: 'text', label: 'Text', icon: Type },
    { tool: 'textbox', label: 'Text Box', icon: Square },
    { tool: 'speech', label: 'Speech Bubble', icon: MessageSquare },
  ],
  [
    { tool: 'blur', label: 'Blur', icon: Droplets },
    { tool: 'pixelate', label: 'Pixelate', icon: Grid3x3 },
    { tool: 'highlight', label: 'Highlight', icon: Highlighter },
  ],
];

export const moreTools: readonly ToolbarTool[] = [
  { tool: 'step', label: 'Step #', icon: Hash },
  { tool: 'crop', label: 'Crop', icon: Crop },
];

export const strokeWidthOptions: readonly number[] = [1, 2, 3, 5, 8];
export const typeSizeOptions: readonly number[] = [12, 16, 20, 24, 32, 48];
export const lineStyleOptions: readonly { value: LineStyle; label: string }[] = [
  { value: 'solid', label: 'Solid' },
  { value: 'dashed', label: 'Dashed' },
  { value: 'dotted', label: 'Dotted' },
];

/** The style control a tool shows beside the colour button; none for the hand. */
export function styleControlFor(tool: EditorTool): 'stroke' | 'typeSize' | null {
  if (tool === 'hand') return null;
  return tool === 'text' || tool === 'textbox' ? 'typeSize' : 'stroke';
}
