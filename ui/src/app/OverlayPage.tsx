import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { useLazyPart } from '../shared/lazyPart.ts';
import { isCopyShortcut, isTypingTarget } from '../editor/keyTests.ts';
import { useHandedPart } from '../quick-editor/handedPart.ts';
import { quickEditor } from '../quick-editor/quickEditorPart.ts';
import { backgroundCss } from '../overlay/overlayBackground.ts';
import type { EarlyPointerInput, HeldInput } from '../overlay/earlyPointerInput.ts';
import { cancelSelection, closeFromEditor, sendScrollTarget } from '../overlay/overlayClose.ts';
import { elementClickSnap, type ClickSnapContext } from '../overlay/elementSnap.ts';
import { FrozenPicture } from '../overlay/FrozenPicture.tsx';
import { overlayGeometry, toScreenPoint } from '../overlay/overlayGeometry.ts';
import { instructionFor } from '../overlay/overlayTexts.ts';
import { OverlayScene } from '../overlay/OverlayScene.tsx';
import { usePagePicture } from '../overlay/pagePicture.ts';
import { useSelectionGestures, type ScenePointer } from '../overlay/selectionGestures.ts';
import { useHoverHighlight } from '../overlay/useHoverHighlight.ts';
import { useOverlayStartup } from '../overlay/useOverlayStartup.ts';

const SECONDARY_BUTTON = 2;
// Where the editor stands by until a selection places it: any small rectangle does, as nothing shows.
const STANDBY_REGION = { x: 0, y: 0, width: 1, height: 1 };

const pointerOf = (event: MouseEvent | globalThis.MouseEvent): ScenePointer => ({ clientX: event.clientX, clientY: event.clientY, button: event.button });

// Refusals of the emits are left unhandled, for the page's unhandled-rejection counter.
const cancel = () => void cancelSelection();

export interface OverlayPageProps {
  /** What the user did over the window before this page could take it; taken once the page is ready. */
  earlyInput?: EarlyPointerInput;
}

/** The page of one overlay window, over one monitor, for a region or a scrolling selection. */
export function OverlayPage({ earlyInput }: OverlayPageProps = {}) {
  const { mode, elementDetection, size, offset, isReady, modeKnown, background } = useOverlayStartup();
  const geometry = () => overlayGeometry(size, offset);
  // A click without movement snaps to the highlighted element, read at the click.
  const snapPage = useRef<Omit<ClickSnapContext, 'finishSelection'> | null>(null);
  const [snap] = useState(() => elementClickSnap(() => snapPage.current!));
  const gestures = useSelectionGestures({ mode, isReady, elementDetection, geometry, snap });
  const setDetectedElements = gestures.engine.setDetectedElements;
  snapPage.current = { elementDetection, isReady, geometry, detectedElements: gestures.detectedElements, setDetectedElements };
  useHoverHighlight({ mode, isReady, elementDetection, geometry, setDetectedElements });
  const isEditing = gestures.editorRegion !== null;
  const QuickAnnotateEditor = useLazyPart(quickEditor, isEditing);
  // The window's own picture: its pixels of the selection are asked at the release, and the
  // editor is built and shown meanwhile.
  const pictureSize = background.native && size.width > 0 && size.height > 0 ? size : null;
  const handedPart = useHandedPart(gestures.editorRegion, pictureSize);
  const editorShown = isEditing && QuickAnnotateEditor !== null && handedPart !== undefined;
  // In region mode the editor stands by, hidden, from its load on; the release only places it.
  const editorStandsBy = !editorShown && mode === 'region' && modeKnown && isReady;
  const targetSent = useRef(false);

  useEffect(() => {
    // Escape cancels at any time, whatever has the focus; its default action is left alone.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') cancel();
      // The web view's own copy, of a page with nothing selected, would replace what the user
      // had on the clipboard with an empty entry; only the quick editor's Copy writes it.
      if (isCopyShortcut(event) && !isTypingTarget(event.target)) event.preventDefault();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  // Until the input held before the page was ready has been taken, the live events are held too.
  const takesLiveInput = useRef(earlyInput === undefined);
  // A right-button press belongs to the context menu, which cancels.
  const isSelectionPress = (event: MouseEvent | globalThis.MouseEvent | ScenePointer) =>
    takesLiveInput.current && isReady && !isEditing && event.button !== SECONDARY_BUTTON;
  const release = (event: MouseEvent | globalThis.MouseEvent) => {
    // In scrolling mode the press alone is the trigger.
    if (isSelectionPress(event) && mode === 'region') gestures.release(pointerOf(event));
  };
  const latestRelease = useRef(release);
  useEffect(() => {
    latestRelease.current = release;
  });

  useEffect(() => {
    // A release with the pointer over another monitor lies outside this viewport, so it reaches
    // no element of the scene; the window still hears it.
    const onWindowRelease = (event: globalThis.MouseEvent) => {
      const target = event.target;
      if (target instanceof Element && target !== document.documentElement && target !== document.body) return;
      latestRelease.current(event);
    };
    window.addEventListener('mouseup', onWindowRelease);
    return () => window.removeEventListener('mouseup', onWindowRelease);
  }, []);

  const pressScrollTarget = (event: { clientX: number; clientY: number }) => {
    // Once only: the second press of a double click would start a second scrolling capture.
    if (targetSent.current) return;
    targetSent.current = true;
    const point = toScreenPoint(geometry(), event.clientX, event.clientY);
    void sendScrollTarget(point).catch((error: unknown) => {
      targetSent.current = false;
      throw error;
    });
  };

  const replayHeld = useRef<(held: HeldInput) => Promise<void>>(async () => undefined);
  replayHeld.current = async (held) => {
    if (held.cancel) {
      cancel();
      return;
    }
    if (held.press === null || !isSelectionPress(held.press)) return;
    if (mode === 'scrolling') {
      pressScrollTarget(held.press);
      return;
    }
    await gestures.engine.press(held.press);
    if (held.lastMove) gestures.engine.move(held.lastMove);
    if (held.release) await gestures.engine.release(held.release);
  };
  useEffect(() => {
    if (!earlyInput || !isReady || !modeKnown || takesLiveInput.current) return;
    takesLiveInput.current = true;
    const held = earlyInput.take();
    if (held) void replayHeld.current(held);
  }, [earlyInput, isReady, modeKnown]);

  // The page draws the frozen picture and its dim itself, once it has the picture; until then
  // the window shows its own copy, dimmed. A picture the window shows too goes into a canvas,
  // which has it in the very frame that first shows the page's dim.
  const picture = usePagePicture(background);

  return (
    <OverlayScene
      background={backgroundCss(picture.draws && picture.image === null ? background.url : null)}
      picture={picture.image && <FrozenPicture image={picture.image} />}
      showDimLayer={picture.draws}
      instruction={instructionFor(mode, elementDetection)}
      isDragging={gestures.isDragging}
      region={gestures.region}
      isEditing={isEditing}
      isEditorHidden={isEditing && !editorShown}
      detectedElements={gestures.detectedElements}
      showDetectedElements={elementDetection && !isEditing}
      onMouseDown={(event) => {
        if (!isSelectionPress(event)) return;
        if (mode === 'scrolling') pressScrollTarget(event);
        else gestures.press(pointerOf(event));
      }}
      onMouseMove={(event) => {
        if (takesLiveInput.current) gestures.move(pointerOf(event));
      }}
      onMouseUp={release}
      onContextMenu={(event) => {
        event.preventDefault();
        if (takesLiveInput.current) cancel();
      }}
      onCancel={cancel}
    >
      {QuickAnnotateEditor && (editorShown || editorStandsBy) && (
        <QuickAnnotateEditor
          region={editorShown && gestures.editorRegion ? gestures.editorRegion : STANDBY_REGION}
          backgroundImage={background.url}
          backgroundImagePath={background.path}
          pictureSize={pictureSize}
          handedPart={editorShown && handedPart !== undefined ? handedPart : 'asking'}
          onClose={closeFromEditor}
          onRegionChange={gestures.changeEditorRegion}
          standby={!editorShown}
        />
      )}
    </OverlayScene>
  );
}
