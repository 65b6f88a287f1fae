// The text form's fields when it opens, and what applying it does to the annotation list.
import { composeFontStyle } from '../shared/annotation/annotations.ts';
import type { Annotation, AnnotationPatch, Point } from '../shared/annotation/types.ts';
import type { BoxSize, TextRoom } from './textRoom.ts';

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

/** The form's values that applying writes into a record. */
export interface AppliedTextValues {
  text: string;
  fontFamily: string;
  fontSize: number;
  bold: boolean;
  italic: boolean;
  underline: boolean;
  textAlign: string;
  lineHeight: number;
  boxWidth: number;
  boxHeight: number;
}

/**
 * What applying a text form writes into a record of `type`, or null while its text is empty or
 * only white space (nothing is made or changed). A box gets the form's size, at least
 * `minimumBox`, grown to the room its text needs.
 */
export function appliedText(
  record: Annotation,
  values: AppliedTextValues,
  options: { room: TextRoom; minimumBox?: BoxSize },
): AnnotationPatch | null {
  const text = values.text.replace(/\s+$/, '');
  if (text === '') return null;
  const patch: AnnotationPatch = {
    text,
    fontFamily: values.fontFamily,
    fontSize: values.fontSize,
    fontStyle: composeFontStyle(values.bold, values.italic),
    textDecoration: values.underline ? 'underline' : '',
    textAlign: values.textAlign,
    textLineHeight: values.lineHeight,
    width: values.boxWidth,
  };
  if (record.type !== 'textbox' && record.type !== 'speech') return { ...patch, height: undefined };
  const least = options.minimumBox ?? { width: 0, height: 0 };
  const box = { width: Math.max(least.width, values.boxWidth), height: Math.max(least.height, values.boxHeight) };
  const room = options.room({ ...record, ...patch, ...box } as Annotation);
  return { ...patch, ...box, ...(room && { width: room.width, height: room.height }) };
}

/** What applying the form does; nothing while its text is empty or only white space. */
export function textSubmission(
  target: TextFormTarget,
  anchor: Point,
  fields: TextFormFields,
  annotations: readonly Annotation[],
  style: NewTextStyle,
  newId: () => string,
  room: TextRoom,
): TextSubmission {
  if (target.kind === 'new-text') {
    const record: Annotation = { id: newId(), type: 'text', x: anchor.x, y: anchor.y };
    const patch = appliedText(record, fields, { room });
    if (!patch) return { kind: 'none' };
    const { height: _none, ...content } = patch;
    return { kind: 'add', record: { ...record, ...content, ...style } as Annotation };
  }
  const { record } = target;
  const patch = appliedText(record, fields, { room });
  if (!patch) return { kind: 'none' };
  if (annotations.some((a) => a.id === record.id)) return { kind: 'update', id: record.id, patch };
  if (record.type === 'textbox' || record.type === 'speech') return { kind: 'add', record: { ...record, ...patch } as Annotation };
  const { height: _none, ...content } = patch;
  return { kind: 'add', record: { id: newId(), type: 'text', x: anchor.x, y: anchor.y, ...content, ...style } as Annotation };
}
