import { appliedText } from '../editor/textForm.ts';
import { textRoom, type TextRoom } from '../editor/textRoom.ts';
import type { Annotation, AnnotationPatch, Point } from '../shared/annotation/types.ts';
import { DEFAULT_FONT_FAMILY } from './quickEditorTools.ts';

/** The least box the quick form applies, however small the one drawn. */
const MINIMUM_BOX = { width: 40, height: 32 };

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
      boxWidth: Math.max(MINIMUM_BOX.width, Math.round(annotation.width ?? 280)),
      boxHeight: Math.max(MINIMUM_BOX.height, Math.round(annotation.height ?? 120)),
    },
  };
}

/** The change the form applies, or null when only white space was typed (nothing is made or changed). */
export function textPatch(form: TextForm, room: TextRoom = textRoom): AnnotationPatch | null {
  const { fields, annotation } = form;
  return appliedText(annotation, { ...fields, textAlign: fields.align }, { room, minimumBox: MINIMUM_BOX });
}
