import { useEffect, useLayoutEffect, useRef, type CSSProperties, type PointerEvent as ReactPointerEvent } from 'react';
import type { Rect, Size } from './overlayGeometry.ts';
import { HALO_SHADOW, SELECTION_RED, sizeLabelAbove, sizeText } from './overlayStyle.ts';
import { clampRegion, resizeRegionByHandle, type FrameHandle } from './regionFrameGeometry.ts';

export interface RegionFrameProps {
  region: Rect;
  /** The area the frame stays in, in CSS pixels from the viewport's top left. */
  bounds: Size;
  onRegionChange(region: Rect): void;
  onAdjustStart?(): void;
  onAdjustEnd?(): void;
  showSizeLabel?: boolean;
  zIndex?: number;
}

interface Adjustment {
  handle: FrameHandle;
  startRegion: Rect;
  startX: number;
  startY: number;
}

type SideHandle = Exclude<FrameHandle, 'move'>;

// Strips reach 5 px outside and 2 px inside an edge and leave the corners to the corner handles.
const STRIPS: { side: string; style: CSSProperties }[] = [
  { side: 'top', style: { top: -5, height: 7, left: 9, right: 9 } },
  { side: 'bottom', style: { bottom: -5, height: 7, left: 9, right: 9 } },
  { side: 'left', style: { left: -5, width: 7, top: 9, bottom: 9 } },
  { side: 'right', style: { right: -5, width: 7, top: 9, bottom: 9 } },
];

const HANDLE_SIZE = 9;
const centred = `calc(50% - ${HANDLE_SIZE / 2}px)`;
const HANDLES: { handle: SideHandle; cursor: string; style: CSSProperties }[] = [
  { handle: 'nw', cursor: 'nwse-resize', style: { top: -5, left: -5 } },
  { handle: 'ne', cursor: 'nesw-resize', style: { top: -5, right: -5 } },
  { handle: 'sw', cursor: 'nesw-resize', style: { bottom: -5, left: -5 } },
  { handle: 'se', cursor: 'nwse-resize', style: { bottom: -5, right: -5 } },
  { handle: 'n', cursor: 'ns-resize', style: { top: -5, left: centred } },
  { handle: 's', cursor: 'ns-resize', style: { bottom: -5, left: centred } },
  { handle: 'w', cursor: 'ew-resize', style: { left: -5, top: centred } },
  { handle: 'e', cursor: 'ew-resize', style: { right: -5, top: centred } },
];

/**
 * The adjustable selection frame: eight resize handles and four move strips. It draws whatever
 * region its owner passes back and never moves itself.
 */
export function RegionFrame({
  region,
  bounds,
  onRegionChange,
  onAdjustStart,
  onAdjustEnd,
  showSizeLabel = true,
  zIndex = 40,
}: RegionFrameProps) {
  const adjustment = useRef<Adjustment | null>(null);
  // The window listeners live as long as the frame; they read the latest inputs through this.
  const latest = useRef({ bounds, onRegionChange, onAdjustEnd });
  useLayoutEffect(() => {
    latest.current = { bounds, onRegionChange, onAdjustEnd };
  });

  useEffect(() => {
    const onMove = (event: PointerEvent) => {
      const current = adjustment.current;
      if (!current) return;
      event.preventDefault();
      // Always from the region at the press, so moving back restores the earlier rectangle.
      const moved = resizeRegionByHandle(current.startRegion, current.handle, event.clientX - current.startX, event.clientY - current.startY);
      latest.current.onRegionChange(clampRegion(moved, latest.current.bounds));
    };
    const onEnd = () => {
      if (!adjustment.current) return;
      adjustment.current = null;
      latest.current.onAdjustEnd?.();
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onEnd);
    window.addEventListener('pointercancel', onEnd);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onEnd);
      window.removeEventListener('pointercancel', onEnd);
    };
  }, []);

  if (region.width <= 0 || region.height <= 0) return null;

  const startAdjusting = (handle: FrameHandle) => (event: ReactPointerEvent<HTMLDivElement>) => {
    // Cancelling the press keeps its compatibility mouse events from reaching the scene and the editor.
    event.preventDefault();
    event.stopPropagation();
    adjustment.current = { handle, startRegion: region, startX: event.clientX, startY: event.clientY };
    onAdjustStart?.();
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };

  return (
    <div
      data-testid="region-frame"
      style={{
        position: 'fixed',
        left: region.x,
        top: region.y,
        width: region.width,
        height: region.height,
        boxSizing: 'border-box',
        outline: `2px solid ${SELECTION_RED}`,
        outlineOffset: -2,
        boxShadow: HALO_SHADOW,
        pointerEvents: 'none',
        zIndex,
      }}
    >
      {showSizeLabel && <div data-testid="region-size-label" style={sizeLabelAbove(region.y)}>{sizeText(region.width, region.height)}</div>}
      {STRIPS.map(({ side, style }) => (
        <div
          key={side}
          data-handle="move"
          onPointerDown={startAdjusting('move')}
          style={{ position: 'absolute', boxSizing: 'border-box', cursor: 'move', pointerEvents: 'auto', ...style }}
        />
      ))}
      {HANDLES.map(({ handle, cursor, style }) => (
        <div
          key={handle}
          data-handle={handle}
          onPointerDown={startAdjusting(handle)}
          style={{
            position: 'absolute',
            boxSizing: 'border-box',
            width: HANDLE_SIZE,
            height: HANDLE_SIZE,
            background: SELECTION_RED,
            border: '1px solid white',
            borderRadius: 999,
            cursor,
            pointerEvents: 'auto',
            ...style,
          }}
        />
      ))}
    </div>
  );
}
