import { useCallback, useEffect, useRef } from 'react';
import type Konva from 'konva';
import { useLazyPart } from '../shared/lazyPart.ts';
import { useApp } from '../shared/store/useApp.ts';
import { CaptureButton } from '../capture/CaptureButton.tsx';
import { CaptureEmptyState } from '../capture/CaptureEmptyState.tsx';
import { CaptureStatus } from '../capture/CaptureStatus.tsx';
import { RegionSelectionListener } from '../capture/RegionSelectionListener.tsx';
import { ScrollTargetListener } from '../capture/ScrollTargetListener.tsx';
import { useCaptureFlow } from '../capture/useCaptureFlow.ts';
import { WindowSelector } from '../capture/windowSelector/WindowSelector.tsx';
import { useAnnotationDrawing } from '../editor/useAnnotationDrawing.tsx';
import { useCanvasView } from '../editor/useCanvasView.ts';
import { useHistoryShortcuts } from '../editor/useHistoryShortcuts.ts';
import { useInteractionLock } from '../editor/useInteractionLock.ts';
import { useWheelZoom } from '../editor/useWheelZoom.ts';
import { ZOOM_STEP } from '../editor/viewMath.ts';
import { ControlDivider, ZoomControls } from '../editor/ZoomControls.tsx';
import { TextEditorPopover } from '../editor/TextEditorPopover.tsx';
import { pictureSize } from '../editor/redactionBitmap.ts';
import { editorStage } from './editorStagePart.ts';
import { ScreenshotStatus } from './ScreenshotStatus.tsx';
import { useElementSize } from './useElementSize.ts';
import { usePictureLoad } from './usePictureLoad.ts';

export interface WorkspaceCanvasProps {
  /** True while the workspace is the visible view. */
  isActiveView: boolean;
}

const dotGrid = {
  backgroundColor: 'var(--color-surface-elevated)',
  backgroundImage: 'radial-gradient(circle at 1px 1px, rgba(27, 34, 50, 0.06) 1px, transparent 0)',
  backgroundSize: '28px 28px',
};

const floatingBar = 'rounded-lg border border-surface-border bg-white/95 p-1 shadow-sm backdrop-blur-xl';

/** The workspace's canvas area: the editor's stage over the active screenshot, its view controls and the capture machinery. */
export function WorkspaceCanvas({ isActiveView }: WorkspaceCanvasProps) {
  const app = useApp();
  const { activeScreenshot, annotations, captureMode, activeTool, setActiveTool, setStageRef } = app;
  const [areaRef, dimensions] = useElementSize<HTMLDivElement>();
  const EditorStage = useLazyPart(editorStage, activeScreenshot !== null);
  const ratio = window.devicePixelRatio || 1;
  const loadedPicture = usePictureLoad(activeScreenshot, { width: dimensions.width * ratio, height: dimensions.height * ratio });
  // Until the stage can show it the picture counts as not loaded, so no thumbnail or copy is made from an absent stage.
  const picture = EditorStage ? loadedPicture : null;
  const stageRef = useRef<Konva.Stage>(null);
  const activeId = activeScreenshot?.id;
  // Published again for every screenshot, so whoever holds the store's copy finds the stage through it.
  useEffect(() => setStageRef(stageRef), [setStageRef, activeId]);

  const lock = useInteractionLock();
  const isHandActive = activeTool === 'hand';
  const view = useCanvasView({ containerRef: areaRef, activeScreenshot, dimensions, isHandToolActive: isHandActive });
  useWheelZoom({
    containerRef: areaRef,
    enabled: activeScreenshot !== null,
    getZoom: view.getZoom,
    zoomTo: view.zoomCanvasTo,
    scrollBy: view.scrollCanvasBy,
  });

  const flow = useCaptureFlow({
    isActiveView,
    stageRef,
    image: picture,
    dimensions,
    activeScreenshot,
    annotations,
    captureMode,
    isInteractionLocked: lock.isInteractionLocked,
    addScreenshot: app.addScreenshot,
    updateScreenshotThumbnail: app.updateScreenshotThumbnail,
    setCaptureMode: app.setCaptureMode,
  });
  const { setShowWindowSelector } = flow;
  const closeWindowSelector = useCallback(() => setShowWindowSelector(false), [setShowWindowSelector]);

  const drawing = useAnnotationDrawing({
    activeScreenshot,
    activeTool,
    setActiveTool,
    strokeColor: app.strokeColor,
    strokeWidth: app.strokeWidth,
    fillColor: app.fillColor,
    fontSize: app.fontSize,
    lineStyle: app.lineStyle,
    stepCounter: app.stepCounter,
    incrementStepCounter: app.incrementStepCounter,
    annotations,
    addAnnotation: app.addAnnotation,
    updateAnnotation: app.updateAnnotation,
    deleteAnnotation: app.deleteAnnotation,
    image: picture,
    getImageDimensions: view.getImageDimensions,
    stageRef,
    handleAnnotationInteraction: flow.handleAnnotationInteraction,
    beginInteraction: lock.beginInteraction,
    endInteraction: lock.endInteraction,
    isPanningCanvas: view.isPanningCanvas,
    canStartCanvasPan: view.canStartCanvasPan,
  });
  useHistoryShortcuts({ canUndo: app.canUndo, canRedo: app.canRedo, undo: app.undo, redo: app.redo });

  const area = view.getImageDimensions();
  const pages = activeScreenshot?.pages && activeScreenshot.pages.length >= 2 ? activeScreenshot.pages : null;
  const cursor = view.isPanningCanvas ? 'grabbing' : view.spacePanArmed || isHandActive ? 'grab' : undefined;
  const { zoomCanvasTo, canvasZoom } = view;

  return (
    <div
      ref={areaRef}
      data-testid="workspace-canvas"
      className="relative min-h-0 flex-1 overflow-hidden"
      style={{ ...dotGrid, cursor }}
      onMouseDownCapture={view.handleCanvasMouseDownCapture}
      onMouseMoveCapture={view.handleCanvasMouseMoveCapture}
    >
      {activeScreenshot ? (
        <>
          <div
            role="img"
            aria-label={activeScreenshot.name}
            data-testid="editor-stage"
            data-annotation-count={annotations.length}
            data-picture-width={pictureSize(picture)?.width ?? 0}
            data-picture-height={pictureSize(picture)?.height ?? 0}
            data-zoom={canvasZoom}
            className="absolute inset-0"
          >
            {EditorStage && (
              <EditorStage
                stageRef={stageRef}
                viewport={dimensions}
                zoom={canvasZoom}
                scroll={view.scroll}
                picture={picture}
                area={area}
                pages={pages}
                unselectedAnnotations={drawing.unselectedAnnotations}
                selectedAnnotation={drawing.selectedAnnotation}
                nodeProps={drawing.selectableNodeProps}
                shapeInProgress={drawing.shapeInProgress}
                showsDrawing={activeTool !== 'select'}
                onMouseDown={drawing.handleMouseDown}
                onMouseMove={drawing.handleMouseMove}
                onMouseUp={drawing.handleMouseUp}
              />
            )}
          </div>
          <div className="pointer-events-none absolute inset-x-0 top-4 z-10 px-5 animate-slideUp">
            <div className="flex justify-end">
              <div className={`pointer-events-auto flex items-center gap-0.5 ${floatingBar}`}>
                <ZoomControls
                  zoom={canvasZoom}
                  isHandActive={isHandActive}
                  onToggleHand={() => setActiveTool(isHandActive ? 'select' : 'hand')}
                  onFit={view.fitCanvasView}
                  onActualSize={view.zoomCanvasToActualSize}
                  onZoomOut={() => zoomCanvasTo(canvasZoom / ZOOM_STEP)}
                  onZoomIn={() => zoomCanvasTo(canvasZoom * ZOOM_STEP)}
                />
                <ControlDivider />
                <CaptureButton captureMode={captureMode} onCapture={flow.handleCapture} />
              </div>
            </div>
          </div>
        </>
      ) : (
        <CaptureEmptyState captureMode={captureMode} onCapture={flow.handleCapture} />
      )}
      <div role="status" className={`absolute bottom-8 left-1/2 z-20 -translate-x-1/2 animate-slideUp ${floatingBar}`}>
        {activeScreenshot ? <ScreenshotStatus screenshot={activeScreenshot} zoom={canvasZoom} /> : <CaptureStatus captureMode={captureMode} />}
      </div>
      {drawing.textEditor.showTextInput && drawing.textEditor.pendingTextScreenPosition && (
        <TextEditorPopover
          screenPosition={drawing.textEditor.pendingTextScreenPosition}
          textDraft={drawing.textEditor.textDraft}
          setTextDraft={drawing.textEditor.setTextDraft}
          fontFamily={drawing.textEditor.pendingFontFamily}
          setFontFamily={drawing.textEditor.setPendingFontFamily}
          fontSize={drawing.textEditor.pendingFontSize}
          setFontSize={drawing.textEditor.setPendingFontSize}
          isBold={drawing.textEditor.pendingBold}
          setIsBold={drawing.textEditor.setPendingBold}
          isItalic={drawing.textEditor.pendingItalic}
          setIsItalic={drawing.textEditor.setPendingItalic}
          isUnderline={drawing.textEditor.pendingUnderline}
          setIsUnderline={drawing.textEditor.setPendingUnderline}
          textAlign={drawing.textEditor.pendingTextAlign}
          setTextAlign={drawing.textEditor.setPendingTextAlign}
          lineHeight={drawing.textEditor.pendingLineHeight}
          setLineHeight={drawing.textEditor.setPendingLineHeight}
          textInputRef={drawing.textEditor.textInputRef}
          onSubmit={drawing.textEditor.handleTextSubmit}
          onClose={drawing.textEditor.closeTextInput}
        />
      )}
      <WindowSelector isOpen={flow.showWindowSelector} onClose={closeWindowSelector} onSelect={flow.handleWindowSelect} />
      <RegionSelectionListener />
      <ScrollTargetListener />
    </div>
  );
}
