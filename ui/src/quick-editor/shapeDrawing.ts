// The quick editor draws by the main editor's own rules (`drawingRules.ts`); only what it gives a
// new annotation is its own: the current colour as a step's fill, white behind a text box's text.
import { extendShape, releaseShape as releaseByEditorRules, startDrawing } from '../editor/drawingRules.ts';
import type { Annotation, Point } from '../shared/annotation/types.ts';
import { DEFAULT_FONT_FAMILY } from './quickEditorTools.ts';
import type { QuickTool } from './quickEditorTools.ts';

/** What a new annotation takes from the editor. */
export interface DrawStyle {
  color: string;
  strokeWidth: number;
  fontSize: number;
  stepNumber: number;
}

/** What a press with a tool starts. */
export type PressResult =
  | { kind: 'draw'; shape: Annotation }
  | { kind: 'add'; annotation: Annotation }
  | { kind: 'text'; annotation: Annotation; at: Point }
  | { kind: 'none' };

/** What the release does with a drawn shape. */
export type ReleaseResult = { kind: 'add'; annotation: Annotation } | { kind: 'text'; annotation: Annotation; at: Point } | { kind: 'drop' };

const TEXT_BOX_FILL = '#ffffff';

/** A press on the stage with a drawing tool, at a region-local point. */
export function pressWithTool(tool: QuickTool, point: Point, style: DrawStyle, id: string): PressResult {
  if (tool === 'select') return { kind: 'none' };
  // New annotations carry no dash and no fill of their own here.
  const drawing = { strokeColor: style.color, strokeWidth: style.strokeWidth, fillColor: 'transparent', lineStyle: 'solid' } as const;
  const start = startDrawing(tool, point, drawing, id, style.stepNumber);
  switch (start.kind) {
    case 'text':
      return {
        kind: 'text',
        annotation: { id, type: 'text', x: point.x, y: point.y, strokeColor: style.color, strokeWidth: style.strokeWidth, text: '', fontSize: style.fontSize, fontFamily: DEFAULT_FONT_FAMILY, fillColor: 'transparent' },
        at: start.anchor,
      };
    case 'step':
      return { kind: 'add', annotation: { ...start.record, fillColor: style.color } };
    case 'shape':
      return { kind: 'draw', shape: start.shape };
  }
}

/** The shape while the pointer moves, at a region-local point. */
export function dragShape(shape: Annotation, point: Point): Annotation {
  return extendShape(shape, point);
}

/** Whether the shape is big enough to keep, and for text boxes and bubbles whether the text form opens. */
export function releaseShape(shape: Annotation, fontSize: number): ReleaseResult {
  const release = releaseByEditorRules(shape);
  switch (release.kind) {
    case 'commit':
      return { kind: 'add', annotation: release.record };
    case 'text-form':
      return { kind: 'text', annotation: { ...release.target, text: '', fontSize, fillColor: TEXT_BOX_FILL }, at: release.anchor };
    case 'drop':
      return { kind: 'drop' };
  }
}
