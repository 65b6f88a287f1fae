import { composeFontStyle } from '../shared/annotation/annotations.ts';
import type { Annotation, AnnotationPatch, Point } from '../shared/annotation/types.ts';
import { DEFAULT_FONT_FAMILY } from './quickEditorTools.ts';

export type TextAlign = 'left' | 'center' | 'right';

/** The text form's fields. */
export interface TextFields {
  text: string;
  fontSize: number;
  fontFamily: string;
  bold: boolean;
  italic: boolean;
  underline: boolean;
  align: TextAlign;
  lineHeight: number;
  boxWidth: number;
  boxHeight: number;
}

/** An open text form: what it edits, where it floats (window CSS pixels) and how it ends. */
export interface TextForm {
  annotation: Annotation;
  screenX: number;
  screenY: number;
  mode: 'create' | 'edit';
  fields: TextFields;
}

export const resetTextFields = (fontSize: number): TextFields => ({
  text: '',
  fontSize,
  fontFamily: DEFAULT_FONT_FAMILY,
  bold: true,
  italic: false,
  underline: false,
  align: 'left',
  lineHeight: 1.25,
  boxWidth: 280,
  boxHeight: 120,
});

const alignOf = (value: string | undefined, type: string): TextAlign =>
  value === 'left' || value === 'center' || value === 'right' ? value : type === 'textbox' ? 'center' : 'left';

/** The form over an annotation, opened at a region-local point of a region placed at `origin`. */
export function openTextForm(annotation: Annotation, point: Point, origin: Point, mode: 'create' | 'edit', defaultFontSize: number): TextForm {
  const style = annotation.fontStyle ?? 'bold';
  return {
    annotation,
    screenX: origin.x + point.x,
    screenY: origin.y + point.y,
    mode,
    fields: {
      text: annotation.text ?? '',
      fontSize: annotation.fontSize ?? defaultFontSize,
      fontFamily: annotation.fontFamily ?? DEFAULT_FONT_FAMILY,
      bold: style.includes('bold'),
      italic: style.includes('italic'),
      underline: annotation.textDecoration === 'underline',
      align: alignOf(annotation.textAlign, annotation.type),
      lineHeight: annotation.textLineHeight ?? (annotation.type === 'text' ? 1.2 : 1.25),
      boxWidth: Math.max(40, Math.round(annotation.width ?? 280)),
      boxHeight: Math.max(32, Math.round(annotation.height ?? 120)),
    },
  };
}

/** The change the form applies, or null when only white space was typed (nothing is made or changed). */
export function textPatch(form: TextForm): AnnotationPatch | null {
  const { fields, annotation } = form;
  const text = fields.text.replace(/\s+$/, '');
  if (text.trim() === '') return null;
  const patch: AnnotationPatch = {
    text,
    fontSize: fields.fontSize,
    fontFamily: fields.fontFamily,
    fontStyle: composeFontStyle(fields.bold, fields.italic),
    textDecoration: fields.underline ? 'underline' : '',
    textAlign: fields.align,
    textLineHeight: fields.lineHeight,
  };
  const type = annotation.type;
  if (type === 'text' || type === 'textbox' || type === 'speech') patch.width = fields.boxWidth;
  if (type === 'textbox' || type === 'speech') patch.height = fields.boxHeight;
  return patch;
}
