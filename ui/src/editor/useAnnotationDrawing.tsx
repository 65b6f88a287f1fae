import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import type Konva from 'konva';
import { useWorkspaceKeys } from '../shared/inputRoad/useInputRoad.ts';
import type { AnnotationNodeProps } from './AnnotationNode.tsx';
import { extendShape, isNonDrawingTool, pressOutcome, releaseShape, startDrawing, type PressTarget } from './drawingRules.ts';
import { isTypingTarget } from './keyTests.ts';
import type { SourceImage } from './redactionBitmap.ts';
import { isAnnotationNode, stagePointerPosition } from './stagePointer.ts';
import { toolForKey } from './toolShortcuts.ts';
import { createShapeInProgress, type ShapeInProgress } from './shapeInProgress.ts';
import { useTextEditorState, type TextEditorState } from './useTextEditorState.ts';
import type { Annotation, AnnotationPatch, EditorTool, LineStyle, Point } from '../shared/annotation/types.ts';
import type { Rect } from './viewMath.ts';

export interface AnnotationDrawingInput {
  activeScreenshot: { id: string; width: number; height: number } | null;
  activeTool: EditorTool;
  setActiveTool(tool: EditorTool): void;
  strokeColor: string;
  strokeWidth: number;
  fillColor: string;
  fontSize: number;
  lineStyle: LineStyle;
  stepCounter: number;
  incrementStepCounter(): void;
  annotations: Annotation[];
  addAnnotation(annotation: Annotation): void;
  updateAnnotation(id: string, patch: AnnotationPatch): void;
  deleteAnnotation(id: string): void;
  image: SourceImage | null;
  /** The picture's rectangle on the stage; annotations are drawn relative to its corner. */
  getImageDimensions(): Rect;
  stageRef: RefObject<Konva.Stage | null>;
  handleAnnotationInteraction(): void;
  beginInteraction(): void;
  endInteraction(): void;
  isPanningCanvas: boolean;
  canStartCanvasPan(event: Pick<MouseEvent, 'button'>): boolean;
}

export interface AnnotationDrawing {
  /** The shape being drawn; the stage's drawing layer follows it without the workspace re-rendering. */
  shapeInProgress: ShapeInProgress;
  selectedAnnotation: Annotation | null;
  unselectedAnnotations: Annotation[];
  handleMouseDown(event: Konva.KonvaEventObject<MouseEvent>): void;
  handleMouseMove(event: Konva.KonvaEventObject<MouseEvent>): void;
  handleMouseUp(): void;
  /** What the stage's node of a stored annotation is given; the node itself lives with the stage. */
  selectableNodeProps(annotation: Annotation, isSelected: boolean): AnnotationNodeProps;
  textEditor: TextEditorState;
}

interface NodeHandlers {
  onSelect(): void;
  onChange(patch: AnnotationPatch): void;
  onDoubleClick(): void;
}

const TEXT_TYPES = new Set<string>(['text', 'textbox', 'speech']);
// Only these draw from the picture; the others are left as they are when it arrives.
const PICTURE_TYPES = new Set<string>(['blur', 'pixelate']);

function pressTargetOf(node: Konva.Node, stage: Konva.Stage): PressTarget {
  const parent = node.getParent();
  if (node.getClassName() === 'Transformer' || parent?.getClassName() === 'Transformer') return 'transform-handles';
  if (isAnnotationNode(node)) return 'annotation';
  // The empty stage, a picture node or a page card.
  const className = node.getClassName();
  if (node === stage || ((className === 'Image' || className === 'Rect') && node.id() !== 'annotation')) return 'background';
  return 'other';
}

/**
 * Turns presses, moves and releases on the stage into annotations, keeps the selection, opens
 * the text form, and answers Delete, Backspace, Escape and the tool letters.
 */
export function useAnnotationDrawing(input: AnnotationDrawingInput): AnnotationDrawing {
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });

  const [shapeInProgress] = useState(createShapeInProgress);
  // The drawing flag as the newest event left it.
  const drawingRef = useRef(false);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selectedIdRef = useRef<string | null>(null);
  const select = useCallback((id: string | null) => {
    selectedIdRef.current = id;
    setSelectedId(id);
  }, []);
  const setShape = useCallback((shape: Annotation | null) => shapeInProgress.set(shape), [shapeInProgress]);

  const { openForm, closeTextInput, state: textEditor } = useTextEditorState({ latest, setShape, select });

  /** The pointer in picture coordinates, or none when the stage cannot tell. */
  const pointerOnPicture = useCallback((event: Konva.KonvaEventObject<MouseEvent>): Point | null => {
    const stage = latest.current.stageRef.current ?? event.target.getStage();
    const point = stage && stagePointerPosition(stage, event);
    if (!point) return null;
    const origin = latest.current.getImageDimensions();
    return { x: point.x - origin.x, y: point.y - origin.y };
  }, []);

  const handleMouseDown = useCallback(
    (event: Konva.KonvaEventObject<MouseEvent>) => {
      const { activeTool, canStartCanvasPan } = latest.current;
      const stage = event.target.getStage();
      const point = pointerOnPicture(event);
      const outcome = pressOutcome(activeTool, {
        pans: canStartCanvasPan(event.evt),
        target: stage ? pressTargetOf(event.target, stage) : 'other',
        hasPointer: point !== null,
      });
      if (outcome === 'ignore' || !point) return;
      select(null);
      if (outcome === 'deselect') return;
      const { strokeColor, strokeWidth, fillColor, lineStyle, stepCounter } = latest.current;
      const start = startDrawing(activeTool, point, { strokeColor, strokeWidth, fillColor, lineStyle }, crypto.randomUUID(), stepCounter);
      if (start.kind === 'text') {
        drawingRef.current = false;
        openForm({ kind: 'new-text' }, start.anchor);
      } else if (start.kind === 'step') {
        drawingRef.current = false;
        latest.current.addAnnotation(start.record);
        latest.current.incrementStepCounter();
      } else {
        drawingRef.current = true;
        setShape(start.shape);
      }
    },
    [pointerOnPicture, select, openForm, setShape],
  );

  const handleMouseMove = useCallback(
    (event: Konva.KonvaEventObject<MouseEvent>) => {
      const shape = shapeInProgress.get();
      if (latest.current.isPanningCanvas || !drawingRef.current || !shape) return;
      const point = pointerOnPicture(event);
      if (point) setShape(extendShape(shape, point));
    },
    [pointerOnPicture, setShape, shapeInProgress],
  );

  const handleMouseUp = useCallback(() => {
    const shape = shapeInProgress.get();
    if (latest.current.isPanningCanvas || !drawingRef.current || !shape) return;
    drawingRef.current = false;
    const release = releaseShape(shape);
    if (release.kind === 'text-form') {
      // The new box stays shown while its form is open.
      setShape(release.target);
      openForm({ kind: 'new-box', record: release.target }, release.anchor);
      return;
    }
    setShape(null);
    if (release.kind === 'commit') {
      latest.current.addAnnotation(release.record);
      select(release.record.id);
    }
  }, [openForm, select, setShape, shapeInProgress]);

  // A button released outside the canvas ends the drawing too, so it does not go on without a button held.
  useEffect(() => {
    window.addEventListener('mouseup', handleMouseUp);
    return () => window.removeEventListener('mouseup', handleMouseUp);
  }, [handleMouseUp]);

  const { activeTool } = input;
  const previousTool = useRef(activeTool);
  useEffect(() => {
    const before = previousTool.current;
    if (before === activeTool) return;
    previousTool.current = activeTool;
    drawingRef.current = false;
    setShape(null);
    if (isNonDrawingTool(before) && !isNonDrawingTool(activeTool)) select(null);
  }, [activeTool, select, setShape]);

  const activeId = input.activeScreenshot?.id;
  const shownId = useRef(activeId);
  useEffect(() => {
    if (shownId.current === activeId) return;
    shownId.current = activeId;
    drawingRef.current = false;
    select(null);
    // A form left open would put its text on the screenshot now shown.
    closeTextInput();
  }, [activeId, select, closeTextInput]);

  useWorkspaceKeys((event) => {
    if (isTypingTarget(event.target)) return false;
    const selected = selectedIdRef.current;
    if (event.key === 'Delete' || event.key === 'Backspace') {
      if (selected === null) return false;
      event.preventDefault();
      latest.current.deleteAnnotation(selected);
      select(null);
      return true;
    }
    if (event.key === 'Escape') {
      latest.current.setActiveTool('select');
      return true;
    }
    const tool = toolForKey(event);
    if (tool === undefined) return false;
    event.preventDefault();
    latest.current.setActiveTool(tool);
    return true;
  });

  // One set of handlers per annotation id, so memoised nodes are not redrawn for new closures.
  const handlers = useRef(new Map<string, NodeHandlers>());
  const { annotations } = input;
  useEffect(() => {
    const present = new Set(annotations.map((a) => a.id));
    for (const id of handlers.current.keys()) if (!present.has(id)) handlers.current.delete(id);
  }, [annotations]);
  const selectedAnnotation = useMemo(() => annotations.find((a) => a.id === selectedId) ?? null, [annotations, selectedId]);
  const unselectedAnnotations = useMemo(
    () => (selectedAnnotation ? annotations.filter((a) => a !== selectedAnnotation) : annotations),
    [annotations, selectedAnnotation],
  );

  const handlersFor = useCallback(
    (id: string): NodeHandlers => {
      let found = handlers.current.get(id);
      if (found) return found;
      const choose = () => {
        const { activeTool: tool, setActiveTool, annotations: list } = latest.current;
        if (tool !== 'select') setActiveTool('select');
        if (list.some((a) => a.id === id)) select(id);
      };
      found = {
        onSelect: choose,
        onChange: (patch) => latest.current.updateAnnotation(id, patch),
        onDoubleClick: () => {
          choose();
          const record = latest.current.annotations.find((a) => a.id === id);
          if (record && TEXT_TYPES.has(record.type)) openForm({ kind: 'existing', record }, { x: record.x, y: record.y });
        },
      };
      handlers.current.set(id, found);
      return found;
    },
    [select, openForm],
  );

  const width = input.activeScreenshot?.width ?? 0;
  const height = input.activeScreenshot?.height ?? 0;
  // Inside the annotations' group the picture lies at its own origin.
  const sourceRect = useMemo(() => ({ x: 0, y: 0, width, height }), [width, height]);
  const { image, handleAnnotationInteraction, beginInteraction, endInteraction } = input;
  const pressPans = useCallback((event: MouseEvent) => latest.current.canStartCanvasPan(event), []);
  const selectableNodeProps = useCallback(
    (annotation: Annotation, isSelected: boolean): AnnotationNodeProps => {
      const { onSelect, onChange, onDoubleClick } = handlersFor(annotation.id);
      return {
        annotation,
        isSelected,
        onSelect,
        onChange,
        onDoubleClick,
        pressPans,
        onInteraction: handleAnnotationInteraction,
        onInteractionStart: beginInteraction,
        onInteractionEnd: endInteraction,
        sourceImage: PICTURE_TYPES.has(annotation.type) ? image : null,
        sourceRect,
      };
    },
    [handlersFor, pressPans, handleAnnotationInteraction, beginInteraction, endInteraction, image, sourceRect],
  );

  return {
    shapeInProgress,
    selectedAnnotation,
    unselectedAnnotations,
    handleMouseDown,
    handleMouseMove,
    handleMouseUp,
    selectableNodeProps,
    textEditor,
  };
}

