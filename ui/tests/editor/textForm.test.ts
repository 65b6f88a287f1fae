import { describe, expect, it } from 'vitest';
import { textFormFields, textSubmission, type TextFormFields, type TextFormTarget } from '../../src/editor/textForm.ts';
import type { Annotation } from '../../src/shared/annotation/types.ts';

const box: Annotation = { id: 'b', type: 'textbox', x: 10, y: 10, width: 21, height: 21 };
const bubble: Annotation = { id: 's', type: 'speech', x: 10, y: 10, width: 120.5, height: 60.4 };
const style = { strokeColor: '#ef4444', strokeWidth: 3, fillColor: 'transparent' };
const newId = () => 'new';
const noRoom = () => null;

describe('the text form opens with', () => {
  it.each<[string, TextFormTarget, Partial<TextFormFields>]>([
    ['a new text', { kind: 'new-text' }, { text: '', fontSize: 20, bold: true, textAlign: 'left', lineHeight: 1.2, boxWidth: 280 }],
    ['a new text box', { kind: 'new-box', record: box }, { textAlign: 'center', lineHeight: 1.25, boxWidth: 40, boxHeight: 32 }],
    ['a new bubble, its size rounded', { kind: 'new-box', record: bubble }, { textAlign: 'left', boxWidth: 121, boxHeight: 60 }],
    [
      'an existing text without a width',
      { kind: 'existing', record: { id: 't', type: 'text', x: 0, y: 0, text: 'Hi', fontStyle: 'italic', textDecoration: 'underline', fontSize: 32 } },
      { text: 'Hi', fontSize: 32, bold: false, italic: true, underline: true, lineHeight: 1.2, boxWidth: 280 },
    ],
    ['an existing text box without style', { kind: 'existing', record: { ...box, text: 'A' } }, { bold: true, textAlign: 'center', lineHeight: 1.25, boxWidth: 40 }],
  ])('%s', (_name, target, expected) => {
    expect(textFormFields(target, 20)).toMatchObject(expected);
  });
});

describe('applying the text form', () => {
  const fields = (text: string, target: TextFormTarget): TextFormFields => ({ ...textFormFields(target, 20), text });

  it('does nothing for an empty or white-space text', () => {
    expect(textSubmission({ kind: 'new-text' }, { x: 0, y: 0 }, fields(' \n ', { kind: 'new-text' }), [], style, newId, noRoom)).toEqual({ kind: 'none' });
  });

  it('adds a new text at the anchor with the trailing white space cut', () => {
    const result = textSubmission({ kind: 'new-text' }, { x: 5, y: 6 }, fields('Note  \n', { kind: 'new-text' }), [], style, newId, noRoom);
    expect(result).toEqual({
      kind: 'add',
      record: {
        id: 'new', type: 'text', x: 5, y: 6, text: 'Note', fontFamily: 'Inter, sans-serif', fontSize: 20, fontStyle: 'bold',
        textDecoration: '', textAlign: 'left', textLineHeight: 1.2, width: 280, ...style,
      },
    });
  });

  it('adds a new box at its form size', () => {
    const target: TextFormTarget = { kind: 'new-box', record: box };
    expect(textSubmission(target, { x: 0, y: 0 }, fields('Box', target), [], style, newId, noRoom)).toMatchObject({
      kind: 'add',
      record: { id: 'b', type: 'textbox', text: 'Box', width: 40, height: 32 },
    });
  });

  it('updates an annotation still in the list; a text loses its height', () => {
    const text: Annotation = { id: 't', type: 'text', x: 0, y: 0, text: 'old', height: 50 };
    const target: TextFormTarget = { kind: 'existing', record: text };
    expect(textSubmission(target, { x: 0, y: 0 }, fields('new', target), [text], style, newId, noRoom)).toMatchObject({
      kind: 'update',
      id: 't',
      patch: { text: 'new', width: 280, height: undefined },
    });
  });

  it('grows a box to the room its text needs, and leaves a text as it is', () => {
    const target: TextFormTarget = { kind: 'new-box', record: box };
    const room = (record: Annotation) => (record.type === 'textbox' ? { width: 71, height: 40 } : null);
    expect(textSubmission(target, { x: 0, y: 0 }, fields('callout', target), [], style, newId, room)).toMatchObject({
      kind: 'add',
      record: { type: 'textbox', text: 'callout', width: 71, height: 40 },
    });
    const text: TextFormTarget = { kind: 'new-text' };
    expect(textSubmission(text, { x: 0, y: 0 }, fields('callout', text), [], style, newId, room)).toMatchObject({ record: { width: 280 } });
  });
});
