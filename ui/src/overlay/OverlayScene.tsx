import type { CSSProperties, MouseEvent, ReactNode } from 'react';
import type { DetectedElement } from './detectedElement.ts';
import type { Rect } from './overlayGeometry.ts';
import { SelectionDim } from './SelectionDim.tsx';
import {
  HALO_SHADOW,
  HIGHLIGHT_DARK,
  OVERLAY_FONT,
  panelLook,
  SELECTION_RED,
  sizeLabelAbove,
  sizeLabelLook,
  sizeText,
} from './overlayStyle.ts';

type SceneMouseHandler = (event: MouseEvent<HTMLDivElement>) => void;

export interface OverlaySceneProps {
  /** A CSS background for the whole layer: the frozen screenshot, or "transparent". */
  background: string;
  /** The frozen screenshot drawn beneath everything else, where it is not the background. */
  picture?: ReactNode;
  /** The page dims what lies outside the selection; off where the window dims its own picture. */
  showDimLayer: boolean;
  instruction: string;
  isDragging: boolean;
  /** This overlay's part of the selection, in CSS pixels. */
  region: Rect | null;
  isEditing: boolean;
  /** The quick editor is open but not shown yet: the selection stays drawn in its place. */
  isEditorHidden?: boolean;
  detectedElements: readonly DetectedElement[];
  showDetectedElements: boolean;
  onMouseDown: SceneMouseHandler;
  onMouseMove: SceneMouseHandler;
  onMouseUp: SceneMouseHandler;
  onContextMenu: SceneMouseHandler;
  onCancel(): void;
  /** The quick editor, while it is open. */
  children?: ReactNode;
}

const fullScreen: CSSProperties = { position: 'fixed', top: 0, left: 0, width: '100%', height: '100%', boxSizing: 'border-box' };

const HIGHLIGHT_BORDER = 3;
const SELECTION_BORDER = 2;
const hasArea = (rect: Rect | null): rect is Rect => rect !== null && rect.width > 0 && rect.height > 0;
const placed = ({ x, y, width, height }: Rect): CSSProperties => ({ position: 'fixed', left: x, top: y, width, height, boxSizing: 'border-box' });

/** Everything an overlay window shows. It keeps no state: the page redraws it. */
export function OverlayScene(props: OverlaySceneProps) {
  const { region, isDragging, isEditing } = props;
  const showHighlights = props.showDetectedElements && props.detectedElements.length > 0 && !isDragging;
  // The quick editor shows in the selection's place.
  const selectionHidden = isEditing && !props.isEditorHidden;

  return (
    <div
      data-testid="overlay-scene"
      style={{ ...fullScreen, background: props.background, cursor: 'crosshair', userSelect: 'none', fontFamily: OVERLAY_FONT }}
      onMouseDown={props.onMouseDown}
      onMouseMove={props.onMouseMove}
      onMouseUp={props.onMouseUp}
      onContextMenu={props.onContextMenu}
    >
      {props.picture}
      {props.showDimLayer && (
        // The dim, around the selection and then around the quick editor in its place: one
        // canvas throughout, which repaints only what each change uncovers or covers.
        <SelectionDim hole={hasArea(region) ? region : null} />
      )}

      {!isDragging && !isEditing && (
        <div
          role="status"
          style={{
            ...panelLook,
            position: 'fixed',
            top: 16,
            left: '50%',
            transform: 'translateX(-50%)',
            // Placed from the middle, it would otherwise wrap at half the viewport's width.
            width: 'max-content',
            maxWidth: 'calc(100vw - 32px)',
            boxSizing: 'border-box',
            fontSize: 14,
            padding: '8px 20px',
            pointerEvents: 'none',
            zIndex: 100,
          }}
        >
          {props.instruction}
        </div>
      )}

      <button
        type="button"
        // Its presses are not selection presses; only its click (and a right click's menu) act.
        onMouseDown={(event) => event.stopPropagation()}
        onMouseUp={(event) => event.stopPropagation()}
        onClick={() => props.onCancel()}
        style={{
          ...panelLook,
          position: 'fixed',
          top: 16,
          right: 16,
          width: 36,
          height: 36,
          boxSizing: 'border-box',
          padding: 0,
          fontSize: 18,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          cursor: 'pointer',
          zIndex: 100,
        }}
      >
        ×
      </button>

      {showHighlights &&
        // Keyed by position, so a new candidate moves the one box instead of replacing it.
        props.detectedElements.map((element, index) => (
          <div
            key={index}
            data-testid="overlay-highlight"
            style={{
              ...placed(element),
              border: `${HIGHLIGHT_BORDER}px dotted ${HIGHLIGHT_DARK}`,
              background: 'rgba(27, 34, 50, 0.08)',
              pointerEvents: 'none',
              // Drawn where the answer puts it at once: a glide would hold it off its element.
              zIndex: 10,
            }}
          >
            <div
              style={{
                ...sizeLabelLook,
                // Above the box, or as far down as keeps it on the monitor when the box meets its top.
                top: Math.max(-32, -(element.y + HIGHLIGHT_BORDER)),
                left: Math.max(0, -(element.x + HIGHLIGHT_BORDER)),
                background: HIGHLIGHT_DARK,
                padding: '4px 12px',
                maxWidth: '100%',
                overflow: 'hidden',
                textOverflow: 'ellipsis',
              }}
            >
              {`${element.name || element.type} - ${sizeText(element.width, element.height)}`}
            </div>
          </div>
        ))}

      {hasArea(region) && (
        // Hidden rather than taken out while the quick editor is shown: taking it out of the page
        // repaints the whole viewport, a full frame's pixels in the very frame the user waits for.
        <div
          data-testid="overlay-selection"
          aria-hidden={selectionHidden || undefined}
          style={{
            visibility: selectionHidden ? 'hidden' : undefined,
            ...placed(region),
            border: `${SELECTION_BORDER}px solid ${SELECTION_RED}`,
            boxShadow: HALO_SHADOW,
            pointerEvents: 'none',
            zIndex: 20,
          }}
        >
          <div data-testid="overlay-size-label" style={sizeLabelAbove(region.y + SELECTION_BORDER)}>
            {sizeText(region.width, region.height)}
          </div>
        </div>
      )}

      {props.children}
    </div>
  );
}
