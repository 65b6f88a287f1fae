import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import type Konva from 'konva';
import type { TextRoom } from './textRoom.ts';
import { defaultTextFormFields, textFormFields, textSubmission, type TextFormFields, type TextFormTarget } from './textForm.ts';
import type { Annotation, AnnotationPatch, EditorTool, Point } from '../shared/annotation/types.ts';
import type { Rect } from './viewMath.ts';

/** What the text form reads of the drawing's input, as of the latest render. */
export interface TextFormInput {
  fontSize: number;
  strokeColor: string;
  strokeWidth: number;
  fillColor: string;
  annotations: Annotation[];
  addAnnotation(annotation: Annotation): void;
  updateAnnotation(id: string, patch: AnnotationPatch): void;
  setActiveTool(tool: EditorTool): void;
  /** The picture's rectangle on the stage; the form's anchor is relative to its corner. */
  getImageDimensions(): Rect;
  stageRef: RefObject<Konva.Stage | null>;
}

export interface TextEditorState {
  showTextInput: boolean;
  pendingTextScreenPosition: Point | null;
  textDraft: string;
  setTextDraft(text: string): void;
  pendingFontFamily: string;
  setPendingFontFamily(family: string): void;
  pendingFontSize: number;
  setPendingFontSize(size: number): void;
  pendingBold: boolean;
  setPendingBold(on: boolean): void;
  pendingItalic: boolean;
  setPendingItalic(on: boolean): void;
  pendingUnderline: boolean;
  setPendingUnderline(on: boolean): void;
  pendingTextAlign: string;
  setPendingTextAlign(align: string): void;
  pendingLineHeight: number;
  setPendingLineHeight(height: number): void;
  textInputRef: RefObject<HTMLTextAreaElement | null>;
  handleTextSubmit(): void;
  closeTextInput(): void;
}

export interface TextEditorContext {
  latest: RefObject<TextFormInput>;
  /** Shows a shape being drawn, or none. */
  setShape(shape: Annotation | null): void;
  select(id: string | null): void;
}

export interface TextEditor {
  /** Opens the form on a target, its anchor a point of the picture. */
  openForm(target: TextFormTarget, anchor: Point): void;
  closeTextInput(): void;
  state: TextEditorState;
}

interface OpenForm {
  target: TextFormTarget;
  anchor: Point;
}

/** The text form of the editor's canvas: where it is open, what it holds, and its submission. */
export function useTextEditorState({ latest, setShape, select }: TextEditorContext): TextEditor {
  const [form, setForm] = useState<OpenForm | null>(null);
  const formRef = useRef<OpenForm | null>(null);
  const [screenPosition, setScreenPosition] = useState<Point | null>(null);
  const [fields, setFields] = useState<TextFormFields>(() => defaultTextFormFields(latest.current.fontSize));
  const textInputRef = useRef<HTMLTextAreaElement | null>(null);

  /** Where a stage-unit point of the picture lies in the window. */
  const windowPointOf = useCallback((point: Point): Point | null => {
    const stage = latest.current.stageRef.current;
    const container = stage?.container();
    if (!stage || !container) return null;
    const origin = latest.current.getImageDimensions();
    const onCanvas = stage.getAbsoluteTransform().point({ x: origin.x + point.x, y: origin.y + point.y });
    const box = container.getBoundingClientRect();
    return { x: box.left + onCanvas.x, y: box.top + onCanvas.y };
  }, []);

  const openForm = useCallback(
    (target: TextFormTarget, anchor: Point) => {
      const next = { target, anchor };
      formRef.current = next;
      setForm(next);
      setScreenPosition(windowPointOf(anchor));
      setFields(textFormFields(target, latest.current.fontSize));
    },
    [windowPointOf],
  );

  const closeTextInput = useCallback(() => {
    formRef.current = null;
    setForm(null);
    setScreenPosition(null);
    setShape(null);
    setFields(defaultTextFormFields(latest.current.fontSize));
  }, [setShape]);

  const showTextInput = form !== null;
  // The measure of a box's text is the canvas library's, which the main page loads only with
  // the stage: fetched when the form opens, long before its text is applied.
  const room = useRef<TextRoom>(() => null);
  useEffect(() => {
    if (!showTextInput) return;
    void import('./textRoom.ts').then(
      (loaded) => (room.current = loaded.textRoom),
      (error: unknown) => console.warn('Text boxes keep their drawn size: their text cannot be measured:', error),
    );
  }, [showTextInput]);
  // The text area takes the focus when the form opens, not when it moves.
  useEffect(() => {
    if (!showTextInput) return;
    const frame = requestAnimationFrame(() => {
      textInputRef.current?.focus();
      textInputRef.current?.select();
    });
    return () => cancelAnimationFrame(frame);
  }, [showTextInput]);

  const handleTextSubmit = useCallback(() => {
    const open = formRef.current;
    if (!open) return;
    const { annotations, strokeColor, strokeWidth, fillColor, updateAnnotation, addAnnotation, setActiveTool } = latest.current;
    const result = textSubmission(open.target, open.anchor, fields, annotations, { strokeColor, strokeWidth, fillColor }, () => crypto.randomUUID(), room.current);
    if (result.kind === 'none') return;
    if (result.kind === 'update') {
      updateAnnotation(result.id, result.patch);
      setShape(null);
      select(result.id);
      setActiveTool('select');
    } else {
      addAnnotation(result.record);
      setShape(null);
      select(result.record.id);
    }
    closeTextInput();
  }, [fields, closeTextInput, select, setShape]);

  const state: TextEditorState = {
    showTextInput,
    pendingTextScreenPosition: screenPosition,
    textDraft: fields.text,
    setTextDraft: (text) => setFields((f) => ({ ...f, text })),
    pendingFontFamily: fields.fontFamily,
    setPendingFontFamily: (fontFamily) => setFields((f) => ({ ...f, fontFamily })),
    pendingFontSize: fields.fontSize,
    setPendingFontSize: (fontSize) => setFields((f) => ({ ...f, fontSize })),
    pendingBold: fields.bold,
    setPendingBold: (bold) => setFields((f) => ({ ...f, bold })),
    pendingItalic: fields.italic,
    setPendingItalic: (italic) => setFields((f) => ({ ...f, italic })),
    pendingUnderline: fields.underline,
    setPendingUnderline: (underline) => setFields((f) => ({ ...f, underline })),
    pendingTextAlign: fields.textAlign,
    setPendingTextAlign: (textAlign) => setFields((f) => ({ ...f, textAlign })),
    pendingLineHeight: fields.lineHeight,
    setPendingLineHeight: (lineHeight) => setFields((f) => ({ ...f, lineHeight })),
    textInputRef,
    handleTextSubmit,
    closeTextInput,
  };

  return { openForm, closeTextInput, state };
}
