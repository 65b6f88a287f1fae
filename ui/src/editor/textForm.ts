// The text form's fields when it opens, and what applying it does to the annotation list.
import { composeFontStyle } from '../shared/annotation/annotations.ts';
import type { Annotation, AnnotationPatch, Point } from '../shared/annotation/types.ts';

export const DEFAULT_FONT_FAMILY = 'Inter, sans-serif';

export interface TextFormFields {
  text: string;
  fontFamily: string;
  fontSize: number;
  bold: boolean;
  italic: boolean;
  underline: boolean;
  textAlign: string;
  lineHeight: number;
  /** Applied with the form; not shown in it. */
  boxWidth: number;
  boxHeight: number;
}

/** The record the form completes: none for a new text, a new text box or bubble, or an annotation being edited. */
export type TextFormTarget = { kind: 'new-text' } | { kind: 'new-box'; record: Annotation } | { kind: 'existing'; record: Annotation };

export function defaultTextFormFields(fontSize: number): TextFormFields {
  return textFormFields({ kind: 'new-text' }, fontSize);
}

/** The fields the form opens with for its target; `fontSize` is the store's type size. */
export function textFormFields(target: TextFormTarget, fontSize: number): TextFormFields {
  if (target.kind === 'new-text') {
    return { text: '', fontFamily: DEFAULT_FONT_FAMILY, fontSize, bold: true, italic: false, underline: false, textAlign: 'left', lineHeight: 1.2, boxWidth: 280, boxHeight: 120 };
  }
  const { record } = target;
  if (target.kind === 'new-box') {
    return {
      text: '',
      fontFamily: DEFAULT_FONT_FAMILY,
      fontSize,
      bold: true,
      italic: false,
      underline: false,
      textAlign: record.type === 'textbox' ? 'center' : 'left',
      lineHeight: 1.25,
      boxWidth: Math.max(40, Math.round(record.width ?? 0)),
      boxHeight: Math.max(32, Math.round(record.height ?? 0)),
    };
  }
  const fontStyle = record.fontStyle ?? 'bold';
  return {
    text: record.text ?? '',
    fontFamily: record.fontFamily || DEFAULT_FONT_FAMILY,
    fontSize: record.fontSize || fontSize,
    bold: fontStyle.includes('bold'),
    italic: fontStyle.includes('italic'),
    underline: record.textDecoration === 'underline',
    textAlign: record.textAlign || (record.type === 'textbox' ? 'center' : 'left'),
    lineHeight: record.textLineHeight || (record.type === 'text' ? 1.2 : 1.25),
    boxWidth: record.width === undefined ? 280 : Math.max(40, Math.round(record.width)),
    boxHeight: record.height === undefined ? 120 : Math.max(32, Math.round(record.height)),
  };
}

export type TextSubmission =
  | { kind: 'none' }
  | { kind: 'update'; id: string; patch: AnnotationPatch }
  | { kind: 'add'; record: Annotation };

export interface NewTextStyle {
  strokeColor: string;
  strokeWidth: number;
  fillColor: string;
}

/** What applying the form does; nothing while its text is empty or only white space. */
export function textSubmission(
  target: TextFormTarget,
  anchor: Point,
  fields: TextFormFields,
  annotations: readonly Annotation[],
  style: NewTextStyle,
  newId: () => string,
): TextSubmission {
  const text = fields.text.replace(/\s+$/, '');
  if (text === '') return { kind: 'none' };
  const content = {
    text,
    fontFamily: fields.fontFamily,
    fontSize: fields.fontSize,
    fontStyle: composeFontStyle(fields.bold, fields.italic),
    textDecoration: fields.underline ? 'underline' : '',
    textAlign: fields.textAlign,
    textLineHeight: fields.lineHeight,
    width: fields.boxWidth,
  };
  if (target.kind !== 'new-text') {
    const { record } = target;
    const isBox = record.type === 'textbox' || record.type === 'speech';
    if (annotations.some((a) => a.id === record.id)) {
      return { kind: 'update', id: record.id, patch: { ...content, height: isBox ? fields.boxHeight : undefined } };
    }
    if (isBox) return { kind: 'add', record: { ...record, ...content, height: fields.boxHeight } };
  }
  return { kind: 'add', record: { id: newId(), type: 'text', x: anchor.x, y: anchor.y, ...content, ...style } };
}
