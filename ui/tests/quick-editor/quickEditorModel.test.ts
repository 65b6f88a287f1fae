import { describe, expect, it } from 'vitest';
import type { Annotation } from '../../src/shared/annotation/types.ts';
import { addAnnotation, changeAnnotation, EMPTY_HISTORY, redo, shiftHistory, undo, type AnnotationHistory } from '../../src/quick-editor/annotationHistory.ts';
import { placeSaveMenu, placeTextForm, placeToolbar } from '../../src/quick-editor/editorPlacement.ts';
import { isTypingTarget as editorTypingTest } from '../../src/editor/keyTests.ts';
import { toolShortcutTable } from '../../src/editor/toolShortcuts.ts';
import { isTypingTarget, toolForKey } from '../../src/quick-editor/editorKeys.ts';
import { dragShape, pressWithTool, releaseShape } from '../../src/quick-editor/shapeDrawing.ts';
import type { QuickTool } from '../../src/quick-editor/quickEditorTools.ts';
import { openTextForm, textPatch } from '../../src/quick-editor/textFormState.ts';

const STYLE = { color: '#ef4444', strokeWidth: 4, fontSize: 24, stepNumber: 1 };

/** Press at (100, 100), drag to (100 + dx, 100 + dy), release: what is made. */
function draw(tool: QuickTool, dx: number, dy: number, path: [number, number][] = []) {
  const pressed = pressWithTool(tool, { x: 100, y: 100 }, STYLE, 'id-1');
  if (pressed.kind !== 'draw') throw new Error(`${tool} draws nothing`);
  let shape = pressed.shape;
  for (const [x, y] of [...path, [100 + dx, 100 + dy] as [number, number]]) shape = dragShape(shape, { x, y });
  return releaseShape(shape, 24);
}

describe('drawing a shape', () => {
  it.each([
    ['a rectangle of 9 × 9', 'rectangle', 9, 9, 'add'],
    ['a rectangle of 8 × 20', 'rectangle', 8, 20, 'drop'],
    ['a rectangle drawn up and left', 'rectangle', -9, -9, 'add'],
    ['an ellipse of 10 × 10', 'ellipse', 10, 10, 'add'],
    ['an ellipse of 8 × 8', 'ellipse', 8, 8, 'drop'],
    ['a line with its ends exactly 10 apart', 'line', 6, 8, 'add'],
    ['an arrow 9 long', 'arrow', 9, 0, 'drop'],
    ['a text box of 21 × 21', 'textbox', 21, 21, 'text'],
    ['a text box of 20 × 40', 'textbox', 20, 40, 'drop'],
    ['a blur of 9 × 9', 'blur', 9, 9, 'add'],
  ] as const)('%s: %s', (_name, tool, dx, dy, kind) => {
    expect(draw(tool, dx, dy).kind).toBe(kind);
  });

  it.each([
    // A circle drawn round something ends where it began.
    ['a closed loop round a square', [[200, 100], [200, 200], [100, 200]], 0, 0, 'add'],
    ['an open stroke 40 long', [[120, 100]], 40, 0, 'add'],
    ['a scribble within 6 by 6', [[106, 100], [106, 106], [100, 106]], 0, 0, 'drop'],
    ['a tap', [], 0, 0, 'drop'],
  ] as const)('judges a freehand stroke by its extent: %s', (_name, path, dx, dy, kind) => {
    expect(draw('freehand', dx, dy, path.map(([x, y]) => [x, y] as [number, number])).kind).toBe(kind);
  });

  it('keeps a drawn ellipse centred between the press and the pointer', () => {
    const made = draw('ellipse', 30, -20);
    expect(made.kind === 'add' && made.annotation).toMatchObject({ x: 115, y: 90, radiusX: 15, radiusY: 10, startX: 100, startY: 100 });
  });

  it('opens a speech bubble in the text form with its tip under it, at the box centre', () => {
    const made = draw('speech', 100, 60);
    expect(made).toEqual({
      kind: 'text',
      annotation: expect.objectContaining({ text: '', fontSize: 24, fillColor: '#ffffff', tailX: 120, tailY: 200 }),
      at: { x: 150, y: 130 },
    });
  });

  // Pressed at (100, 100), released at (40, 60): the box lies from its top-left corner with positive sizes, as in the main editor.
  it.each([
    ['a text box', 'textbox', {}],
    ['a speech bubble', 'speech', { tailX: 40, tailY: 140 }],
  ] as const)('opens %s dragged up and left as the box it covers', (_name, tool, tail) => {
    expect(draw(tool, -60, -40)).toEqual({
      kind: 'text',
      annotation: expect.objectContaining({ x: 40, y: 60, width: 60, height: 40, fillColor: '#ffffff', ...tail }),
      at: { x: 70, y: 80 },
    });
  });

  it('adds a step marker at once with the current number and colour', () => {
    expect(pressWithTool('step', { x: 5, y: 6 }, { ...STYLE, stepNumber: 3 }, 's')).toEqual({
      kind: 'add',
      annotation: { id: 's', type: 'step', x: 5, y: 6, strokeColor: '#ef4444', strokeWidth: 4, stepNumber: 3, radius: 20, fillColor: '#ef4444' },
    });
  });
});

describe('annotation history', () => {
  const arrow = (id: string, x: number): Annotation => ({ id, type: 'arrow', x, y: 0, points: [x, 0, x + 50, 40] });

  it('undoes the last annotation, not the last move, and a new change ends redo', () => {
    let h: AnnotationHistory = addAnnotation(addAnnotation(EMPTY_HISTORY, arrow('a', 0)), arrow('b', 10));
    h = changeAnnotation(h, 'a', { x: 99 });
    h = undo(h);
    expect(h.annotations).toEqual([expect.objectContaining({ id: 'a', x: 99 })]);
    expect(redo(h).annotations.map((a) => a.id)).toEqual(['a', 'b']);
    expect(changeAnnotation(h, 'a', { x: 1 }).redo).toEqual([]);
    expect(undo(undo(undo(h)))).toEqual({ annotations: [], redo: [expect.objectContaining({ id: 'a' }), expect.objectContaining({ id: 'b' })], selectedId: null });
  });

  it('moves every annotation with the frame, the undone ones too, so they stay over the same screen', () => {
    const bubble: Annotation = { id: 'c', type: 'speech', x: 40, y: 40, width: 100, height: 50, tailX: 60, tailY: 130 };
    const ellipse: Annotation = { id: 'e', type: 'ellipse', x: 20, y: 20, startX: 10, startY: 10, radiusX: 10, radiusY: 10 };
    let h = addAnnotation(addAnnotation(addAnnotation(EMPTY_HISTORY, arrow('a', 0)), bubble), ellipse);
    h = undo(h);
    // The frame moved 30 to the right and 10 down.
    h = shiftHistory(h, -30, -10);
    expect(h.annotations).toEqual([
      { id: 'a', type: 'arrow', x: -30, y: -10, points: [-30, -10, 20, 30] },
      { ...bubble, x: 10, y: 30, tailX: 30, tailY: 120 },
    ]);
    expect(redo(h).annotations[2]).toEqual({ ...ellipse, x: -10, y: 10, startX: -20, startY: 0 });
  });
});

describe('the text form', () => {
  const box: Annotation = { id: 't', type: 'textbox', x: 10, y: 20, width: 30.4, height: 200, text: 'old' };

  it('opens on an annotation with its own settings and the type defaults', () => {
    expect(openTextForm(box, { x: 5, y: 6 }, { x: 100, y: 200 }, 'edit', 24)).toMatchObject({
      screenX: 105,
      screenY: 206,
      fields: { text: 'old', fontSize: 24, bold: true, italic: false, align: 'center', lineHeight: 1.25, boxWidth: 40, boxHeight: 200 },
    });
  });

  it.each([
    ['blank text changes nothing', '  \n ', null],
    ['trailing white space is cut', 'Hi there \n', expect.objectContaining({ text: 'Hi there', width: 40, height: 200, fontStyle: 'bold' })],
  ])('%s', (_name, text, patch) => {
    const form = openTextForm(box, { x: 0, y: 0 }, { x: 0, y: 0 }, 'edit', 24);
    expect(textPatch({ ...form, fields: { ...form.fields, text } }, () => null)).toEqual(patch);
  });

  it('applies at least its minimum box, grown to the room its text needs', () => {
    const tiny: Annotation = { ...box, width: 12, height: 10 };
    const form = openTextForm(tiny, { x: 0, y: 0 }, { x: 0, y: 0 }, 'edit', 24);
    const asked: Annotation[] = [];
    const room = (record: Annotation) => (asked.push(record), { width: 90, height: 32 });
    expect(textPatch({ ...form, fields: { ...form.fields, text: 'callout', boxWidth: 12, boxHeight: 10 } }, room)).toMatchObject({ width: 90, height: 32 });
    expect(asked[0]).toMatchObject({ type: 'textbox', text: 'callout', width: 40, height: 32 });
  });
});

describe('placing the toolbar', () => {
  const measured = { width: 760, height: 48 };

  it.each([
    ['under the region when it fits', { x: 300, y: 100, width: 400, height: 300 }, { width: 1920, height: 1080 }, { left: 300, top: 412, width: 760 }],
    ['above the region when its bottom is 40 above the window edge', { x: 300, y: 100, width: 400, height: 940 }, { width: 1920, height: 1080 }, { top: 40 }],
    ['at the top margin, over a region that fills the window', { x: 0, y: 0, width: 1920, height: 1080 }, { width: 1920, height: 1080 }, { left: 12, top: 12 }],
    ['576 wide at left 12 in a 600-pixel window', { x: 400, y: 100, width: 100, height: 100 }, { width: 600, height: 800 }, { left: 12, width: 576 }],
  ])('%s', (_name, region, view, expected) => {
    expect(placeToolbar(region, view, measured)).toMatchObject(expected);
  });

  it('opens the save menu under its arrow, or above it at the window bottom', () => {
    expect(placeSaveMenu({ top: 100, right: 500, bottom: 132 }, { width: 1920, height: 1080 })).toEqual({ left: 352, top: 140 });
    expect(placeSaveMenu({ top: 1040, right: 100, bottom: 1072 }, { width: 1920, height: 1080 })).toEqual({ left: 8, top: 990 });
    // In the second row of a wrapped toolbar it goes above the first row, not over it.
    expect(placeSaveMenu({ top: 1040, right: 100, bottom: 1072 }, { width: 1920, height: 1080 }, 1001)).toEqual({ left: 8, top: 951 });
  });

  it('keeps the text form inside the window', () => {
    expect(placeTextForm(1800, 1000, { width: 1920, height: 1080 })).toEqual({ left: 1380, top: 800 });
    expect(placeTextForm(-5, 4, { width: 400, height: 200 })).toEqual({ left: 12, top: 12 });
  });
});

describe("the quick editor's keys", () => {
  it('leave every field of the page alone as the main editor does, editable content and what lies inside it too', () => {
    const editable = document.createElement('div');
    editable.setAttribute('contenteditable', 'true');
    const inside = editable.appendChild(document.createElement('span'));
    const plain = document.createElement('div');
    plain.setAttribute('contenteditable', 'plaintext-only');
    const targets = [document.createElement('input'), document.createElement('textarea'), document.createElement('select'), editable, inside, plain];
    document.body.append(editable, plain);
    for (const target of targets) expect([target.tagName, isTypingTarget(target)]).toEqual([target.tagName, true]);
    for (const target of [document.createElement('button'), document.body, window]) expect(isTypingTarget(target)).toBe(editorTypingTest(target));
    editable.remove();
    plain.remove();
  });

  it("pick the main editor's tools by its letters, but for hand and crop", () => {
    for (const { key, tool } of toolShortcutTable) {
      const picked = toolForKey({ key: key.toUpperCase(), ctrlKey: false, metaKey: false, altKey: false });
      expect([key, picked]).toEqual([key, tool === 'hand' || tool === 'crop' ? undefined : tool]);
    }
    expect(toolForKey({ key: 'r', ctrlKey: true, metaKey: false, altKey: false })).toBeUndefined();
  });
});
