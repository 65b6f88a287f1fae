import { useRef, useState, type MouseEvent } from 'react';
import { useEditorStandby } from '../quick-editor/useEditorStandby.ts';
import { backgroundCss } from '../overlay/overlayBackground.ts';
import type { EarlyPointerInput } from '../overlay/earlyPointerInput.ts';
import { cancelSelection, closeFromEditor } from '../overlay/overlayClose.ts';
import { elementClickSnap, type ClickSnapContext } from '../overlay/elementSnap.ts';
import { FrozenPicture } from '../overlay/FrozenPicture.tsx';
import { overlayGeometry } from '../overlay/overlayGeometry.ts';
import { instructionFor } from '../overlay/overlayTexts.ts';
import { OverlayScene } from '../overlay/OverlayScene.tsx';
import { usePagePicture } from '../overlay/pagePicture.ts';
import { useSelectionGestures, type ScenePointer } from '../overlay/selectionGestures.ts';
import { useEarlyInputReplay } from '../overlay/useEarlyInputReplay.ts';
import { useHoverHighlight } from '../overlay/useHoverHighlight.ts';
import { useOverlayKeys } from '../overlay/useOverlayKeys.ts';
import { useOverlayStartup } from '../overlay/useOverlayStartup.ts';
import { useScrollTarget } from '../overlay/useScrollTarget.ts';
import { useWindowRelease } from '../overlay/useWindowRelease.ts';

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
  const pictureSize = background.native && size.width > 0 && size.height > 0 ? size : null;
  const { QuickAnnotateEditor, handedPart, editorShown, editorStandsBy } = useEditorStandby({
    editorRegion: gestures.editorRegion,
    standsByHere: mode === 'region' && modeKnown && isReady,
    pictureSize,
  });
  const pressScrollTarget = useScrollTarget(geometry);
  useOverlayKeys(cancel);

  // Until the input held before the page was ready has been taken, the live events are held too.
  const takesLiveInput = useRef(earlyInput === undefined);
  // A right-button press belongs to the context menu, which cancels.
  const isSelectionPress = (event: MouseEvent | globalThis.MouseEvent | ScenePointer) =>
    takesLiveInput.current && isReady && !isEditing && event.button !== SECONDARY_BUTTON;
  const release = (event: MouseEvent | globalThis.MouseEvent) => {
    // In scrolling mode the press alone is the trigger.
    if (isSelectionPress(event) && mode === 'region') gestures.release(pointerOf(event));
  };
  useWindowRelease(release);
  useEarlyInputReplay(earlyInput, isReady, modeKnown, takesLiveInput, { mode, isSelectionPress, cancel, pressScrollTarget, engine: gestures.engine });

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
          pictureShownBeneath={picture.draws}
          handedPart={editorShown && handedPart !== undefined ? handedPart : 'asking'}
          onClose={closeFromEditor}
          onRegionChange={gestures.changeEditorRegion}
          standby={!editorShown}
        />
      )}
    </OverlayScene>
  );
}
