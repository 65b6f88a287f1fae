// The room a text box or speech bubble needs to show its whole text, measured as the stage draws it.
import Konva from 'konva';
import type { Annotation } from '../shared/annotation/types.ts';
import { annotationLook } from './annotationLook.ts';

export interface BoxSize {
  width: number;
  height: number;
}

/** The size a box must have, at least its own, so its text neither breaks inside a word nor loses a line. */
export type TextRoom = (record: Annotation) => BoxSize | null;

/**
 * A box draws its text wrapped at its width and cut at its height, so a word wider than the box
 * broke and its last piece fell below the bottom: "callout" showed as "callou". The box grows to
 * its widest word, then to the height its wrapped lines take. Null for other kinds.
 */
export const textRoom: TextRoom = (record) => {
  const look = annotationLook(record);
  if (!look || (look.kind !== 'textbox' && look.kind !== 'speech') || look.text.text === '') return null;
  const { text, fontSize, fontFamily, fontStyle, lineHeight, padding } = look.text;
  const measured = (content: string, width?: number) => {
    const node = new Konva.Text({ text: content, fontSize, fontFamily, fontStyle, lineHeight, padding, wrap: width === undefined ? 'none' : 'word', ...(width !== undefined && { width }) });
    const size = { width: node.width(), height: node.height() };
    node.destroy();
    return size;
  };
  const words = text.split(/\s+/).filter((word) => word !== '');
  const widestWord = Math.max(0, ...words.map((word) => measured(word).width));
  const width = Math.max(look.width, Math.ceil(widestWord));
  const height = Math.max(look.height, Math.ceil(measured(text, width).height));
  return { width, height };
};
