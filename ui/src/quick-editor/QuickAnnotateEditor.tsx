import type Konva from 'konva';
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { translateAnnotation } from '../shared/annotation/annotations.ts';
import { clampPointToBox } from '../shared/annotation/placement.ts';
import { isAnnotationNode, stagePointerPosition } from '../editor/stagePointer.ts';
import type { Annotation, Point } from '../shared/annotation/types.ts';
import type { EditorCloseOptions } from '../overlay/overlayClose.ts';
import type { Rect, Size } from '../overlay/overlayGeometry.ts';
import { RegionFrame } from '../overlay/RegionFrame.tsx';
import { isCaptureHotkeyEvent } from '../settings/hotkeys.ts';
import { useCaptureHotkeys } from '../settings/useCaptureHotkeys.ts';
import {
  addAnnotation,
  changeAnnotation,
  deleteAnnotation,
  EMPTY_HISTORY,
  redo,
  selectAnnotation,
  shiftHistory,
  undo,
  type AnnotationHistory,
} from './annotationHistory.ts';
import { isCopyShortcut, isSaveShortcut, isTypingTarget, toolForKey } from './editorKeys.ts';
import { DEFAULT_COLOR, DEFAULT_FONT_SIZE, DEFAULT_STROKE_WIDTH, type QuickTool } from './quickEditorTools.ts';
import type { QuickExportStage } from './quickExport.ts';
import { QuickEditorStage } from './QuickEditorStage.tsx';
import { QuickTextForm } from './QuickTextForm.tsx';
import { QuickToolbar } from './QuickToolbar.tsx';
import { dragShape, pressWithTool, releaseShape } from './shapeDrawing.ts';
import { openTextForm, textPatch, type TextForm } from './textFormState.ts';
import { roundRegion, useFrameChanges } from './useFrameChanges.ts';
import type { HandedAnswer } from './handedPart.ts';
import { editorReadiness } from './editorReadiness.ts';
import { useQuickBackground } from './useQuickBackground.ts';
import { useQuickEditorOutput } from './useQuickEditorOutput.ts';

export interface QuickAnnotateEditorProps {
  /** The selection in the overlay's CSS pixels. */
  region: Rect;
  backgroundImage: string | null;
  backgroundImagePath?: string | null;
  /** The frozen picture's size in its own pixels; with it the overlay hands the selection's pixels over at once. */
  pictureSize?: Size | null;
  /**
   * The pixels the overlay was asked for at the release. While they are on their way the editor
   * is shown ready already: the region shows the frozen picture beneath the canvas, and a
   * copy or save waits for them. Without it the editor asks itself.
   */
  handedPart?: HandedAnswer;
  /**
   * The page shows the frozen picture beneath the editor already, each pixel in its place: no
   * copy of it is needed under the canvas while the pixels come. That copy would be the whole
   * picture decoded and painted again, in the very frame the user waits for.
   */
  pictureShownBeneath?: boolean;
  onClose(options?: EditorCloseOptions): Promise<void> | void;
  onRegionChange?(region: Rect): void;
  /**
   * Built ahead of the release, hidden and deaf to keys: the release then only places and shows
   * an editor whose parts already stand, instead of building them in the frame the user waits for.
   */
  standby?: boolean;
}

const TEXT_TYPES = new Set(['text', 'textbox', 'speech']);
const viewSize = () => ({ width: window.innerWidth, height: window.innerHeight });
const sameRect = (a: Rect, b: Rect) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

/** The small editor over a finished region: draw on the frozen screen, then copy or save it. */
export function QuickAnnotateEditor({
  region: hostRegion,
  backgroundImage,
  backgroundImagePath = null,
  pictureSize = null,
  handedPart,
  pictureShownBeneath = false,
  onClose,
  onRegionChange,
  standby = false,
}: QuickAnnotateEditorProps) {
  const [region, setRegion] = useState(() => roundRegion(hostRegion));
  const [view, setView] = useState(viewSize);
  const [tool, setToolState] = useState<QuickTool>('arrow');
  const [color, setColor] = useState(DEFAULT_COLOR);
  const [strokeWidth, setStrokeWidth] = useState(DEFAULT_STROKE_WIDTH);
  const [stepCounter, setStepCounter] = useState(1);
  const [history, setHistory] = useState<AnnotationHistory>(EMPTY_HISTORY);
  const [pending, setPending] = useState<Annotation | null>(null);
  const [textForm, setTextForm] = useState<TextForm | null>(null);
  const adjusting = useRef(false);
  const drawing = useRef(false);
  const stageRef = useRef<Konva.Stage | null>(null);
  const backdrop = useQuickBackground(backgroundImage, backgroundImagePath, pictureSize ? { region, view, picture: pictureSize } : null, handedPart);
  const background = backdrop.image;
  const hotkeys = useCaptureHotkeys();
  const isReady = backdrop.isReady;
  // The pixels asked at the release come within moments: the editor takes the copy and save keys
  // and its buttons meanwhile, and those wait for them.
  const { pixelsComing, looksReady } = editorReadiness(isReady, handedPart, backdrop.loading);

  // The region the editor opened on: the clipboard is taken to hold it, so only a change from it
  // copies. Set once the editor leaves standby, in the render that places it.
  const openedOn = useRef<Rect | null>(null);
  if (standby) openedOn.current = null;
  else openedOn.current ??= roundRegion(hostRegion);

  const output = useQuickEditorOutput({
    stageRef: stageRef as unknown as RefObject<QuickExportStage | null>,
    region,
    openedOn: openedOn.current,
    annotations: history.annotations,
    isReady,
    pixelsComing,
    pictureLoading: backdrop.loading,
    onClose,
  });

  const frameChanges = useFrameChanges((next) => {
    const dx = next.x - region.x;
    const dy = next.y - region.y;
    if (dx !== 0 || dy !== 0) {
      // Everything keeps its place on the screen while the region moves under it.
      setHistory((h) => shiftHistory(h, -dx, -dy));
      setPending((shape) => shape && translateAnnotation(shape, -dx, -dy));
      setTextForm((form) => form && { ...form, annotation: translateAnnotation(form.annotation, -dx, -dy) });
    }
    setRegion(next);
    onRegionChange?.(next);
  });

  // The host passes back each rectangle it is told; only a different one replaces the copy, drops
  // a frame change still waiting, and never moves annotations.
  const current = useRef(region);
  current.current = region;
  const { x: hostX, y: hostY, width: hostWidth, height: hostHeight } = hostRegion;
  useLayoutEffect(() => {
    const next = roundRegion({ x: hostX, y: hostY, width: hostWidth, height: hostHeight });
    if (sameRect(current.current, next)) return;
    frameChanges.cancel();
    setRegion(next);
  }, [hostX, hostY, hostWidth, hostHeight]);

  useEffect(() => {
    const onResize = () => setView(viewSize());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  const setTool = (next: QuickTool) => {
    drawing.current = false;
    setPending(null);
    if (tool === 'select' && next !== 'select') setHistory((h) => selectAnnotation(h, null));
    setToolState(next);
  };

  // Each opening is a new form, which takes the focus and selects its text once; a frame move
  // only shifts what the open form holds.
  const [textFormOpening, setTextFormOpening] = useState(0);
  const showTextForm = (annotation: Annotation, at: Point, mode: 'create' | 'edit') => {
    setTextForm(openTextForm(annotation, at, region, mode, DEFAULT_FONT_SIZE));
    setTextFormOpening((n) => n + 1);
  };
  const closeTextForm = () => setTextForm(null);
  const applyTextForm = () => {
    if (!textForm) return;
    const patch = textPatch(textForm);
    setTextForm(null);
    if (!patch) return;
    if (textForm.mode === 'edit') {
      setHistory((h) => selectAnnotation(changeAnnotation(h, textForm.annotation.id, patch), textForm.annotation.id));
      setToolState('select');
    } else {
      setHistory((h) => addAnnotation(h, { ...textForm.annotation, ...patch } as Annotation));
    }
  };

  const pointerAt = (native: MouseEvent): Point | null => {
    const stage = stageRef.current;
    if (!stage) return null;
    const point = stagePointerPosition(stage, { evt: native });
    return point && clampPointToBox(point, region);
  };

  const pressStage = (event: Konva.KonvaEventObject<MouseEvent>) => {
    const target = event.target;
    if (adjusting.current || target.getParent()?.getClassName() === 'Transformer' || isAnnotationNode(target)) return;
    if (tool === 'select') {
      if (target === target.getStage()) setHistory((h) => selectAnnotation(h, null));
      return;
    }
    const point = pointerAt(event.evt);
    if (!point) return;
    setHistory((h) => selectAnnotation(h, null));
    const result = pressWithTool(tool, point, { color, strokeWidth, fontSize: DEFAULT_FONT_SIZE, stepNumber: stepCounter }, crypto.randomUUID());
    if (result.kind === 'text') showTextForm(result.annotation, result.at, 'create');
    else if (result.kind === 'add') {
      setHistory((h) => addAnnotation(h, result.annotation));
      setStepCounter((n) => n + 1);
    } else if (result.kind === 'draw') {
      drawing.current = true;
      setPending(result.shape);
    }
  };

  // Moves and the release are followed on the window, so a stroke that leaves the region ends too.
  const latest = useRef({ pointerAt, pending, showTextForm });
  useLayoutEffect(() => {
    latest.current = { pointerAt, pending, showTextForm };
  });
  useEffect(() => {
    const onMove = (event: MouseEvent) => {
      if (adjusting.current || !drawing.current) return;
      const point = latest.current.pointerAt(event);
      if (point) setPending((shape) => shape && dragShape(shape, point));
    };
    const onUp = () => {
      const shape = latest.current.pending;
      if (!drawing.current || !shape) return;
      drawing.current = false;
      setPending(null);
      const result = releaseShape(shape, DEFAULT_FONT_SIZE);
      if (result.kind === 'add') setHistory((h) => addAnnotation(h, result.annotation));
      else if (result.kind === 'text') latest.current.showTextForm(result.annotation, result.at, 'create');
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, []);

  // While the text form is open it takes Escape first: the key closes the form, not the selection.
  const isTextFormOpen = textForm !== null;
  useEffect(() => {
    if (!isTextFormOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      setTextForm(null);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [isTextFormOpen]);

  const keys = useRef({ output, history, hotkeys, isReady: looksReady, setTool, standby, isTextFormOpen });
  useLayoutEffect(() => {
    keys.current = { output, history, hotkeys, isReady: looksReady, setTool, standby, isTextFormOpen };
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // The open text form takes every key (it moves a stray one into its field).
      if (keys.current.standby || keys.current.isTextFormOpen || isTypingTarget(event.target)) return;
      const { output: out, history: h, hotkeys: captureHotkeys, isReady: ready, setTool: pick } = keys.current;
      if (isCopyShortcut(event)) {
        event.preventDefault();
        if (!out.copying) void out.copy();
      } else if (isSaveShortcut(event)) {
        // A capture hotkey such as Ctrl+Shift+S belongs to the global hotkey.
        if (isCaptureHotkeyEvent(event, captureHotkeys)) return;
        event.preventDefault();
        if (!out.saving && ready) void out.save('downloads');
      } else if ((event.key === 'Delete' || event.key === 'Backspace') && h.selectedId !== null) {
        event.preventDefault();
        const id = h.selectedId;
        setHistory((current) => deleteAnnotation(current, id));
      } else if (event.key === 'Escape') {
        pick('select');
      } else {
        const picked = toolForKey(event);
        if (picked) {
          event.preventDefault();
          pick(picked);
        }
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return (
    <div data-testid="quick-editor" aria-hidden={standby || undefined} style={standby ? { visibility: 'hidden' } : undefined}>
      <RegionFrame
        region={region}
        bounds={view}
        onRegionChange={frameChanges.schedule}
        onAdjustStart={() => {
          adjusting.current = true;
        }}
        onAdjustEnd={() => {
          adjusting.current = false;
        }}
        showSizeLabel={false}
        zIndex={55}
      />
      <QuickEditorStage
        stageRef={stageRef}
        region={region}
        background={background}
        backgroundArea={backdrop.area}
        placeholder={pixelsComing && !pictureShownBeneath ? backgroundImage : null}
        view={view}
        annotations={history.annotations}
        selectedId={history.selectedId}
        pending={tool === 'select' ? null : pending}
        onStagePress={pressStage}
        onSelect={(id) => {
          setHistory((h) => selectAnnotation(h, id));
          if (tool !== 'select') setToolState('select');
        }}
        onChange={(id, patch) => setHistory((h) => changeAnnotation(h, id, patch))}
        onDoubleClick={(annotation) => {
          setToolState('select');
          setHistory((h) => selectAnnotation(h, annotation.id));
          if (TEXT_TYPES.has(annotation.type)) showTextForm(annotation, { x: annotation.x, y: annotation.y }, 'edit');
        }}
      />
      <QuickToolbar
        region={region}
        view={view}
        tool={tool}
        color={color}
        strokeWidth={strokeWidth}
        annotationCount={history.annotations.length}
        redoCount={history.redo.length}
        isReady={looksReady}
        copying={output.copying}
        saving={output.saving}
        onTool={setTool}
        onColor={setColor}
        onStrokeWidth={setStrokeWidth}
        onUndo={() => setHistory(undo)}
        onRedo={() => setHistory(redo)}
        onCopy={() => void output.copy()}
        onSaveToDownloads={() => void output.save('downloads')}
        onSaveAs={() => void output.save('saveAs')}
        onClose={() => void onClose()}
      />
      {textForm && (
        <QuickTextForm
          key={textFormOpening}
          form={textForm}
          view={view}
          onChange={(fields) => setTextForm((form) => form && { ...form, fields })}
          onApply={applyTextForm}
          onCancel={closeTextForm}
        />
      )}
    </div>
  );
}
