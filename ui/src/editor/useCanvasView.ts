import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type RefObject } from 'react';
import { useWorkspaceKeys } from '../shared/inputRoad/useInputRoad.ts';
import { getImageDimensions as placePicture } from '../shared/annotation/placement.ts';
import { isTypingTarget } from './keyTests.ts';
import type { Size } from '../shared/annotation/types.ts';
import { centredScroll, clampScroll, nextZoom, scrollForZoom, type Rect, type Scroll } from './viewMath.ts';

export interface CanvasViewInput {
  /** The canvas area: the viewport onto the zoomed stage. */
  containerRef: RefObject<HTMLElement | null>;
  activeScreenshot: { id: string; width: number; height: number } | null;
  /** The canvas area's size in CSS pixels; 0 × 0 while hidden. */
  dimensions: Size;
  isHandToolActive: boolean;
}

export interface CanvasView {
  /** CSS pixels per stage unit. */
  canvasZoom: number;
  /** The zoomed stage's offset under the viewport's top-left corner. */
  scroll: Scroll;
  isPanningCanvas: boolean;
  spacePanArmed: boolean;
  /** The picture's rectangle on the stage, placed by the record's size whether or not the picture has loaded. */
  getImageDimensions(): Rect;
  getStageSize(): Size;
  getZoom(): number;
  zoomCanvasTo(zoom: number, anchor?: { clientX: number; clientY: number }): void;
  fitCanvasView(): void;
  zoomCanvasToActualSize(): void;
  scrollCanvasBy(dx: number, dy: number): void;
  canStartCanvasPan(event: Pick<MouseEvent, 'button'>): boolean;
  handleCanvasMouseDownCapture(event: ReactMouseEvent): void;
  handleCanvasMouseMoveCapture(event: ReactMouseEvent): void;
}

const ZERO_RECT: Rect = { x: 0, y: 0, width: 0, height: 0 };
const TALL_RATIO = 3;

interface Geometry {
  stage: Size;
  picture: Rect;
  fit: number;
  tall: boolean;
  viewport: Size;
  hasScreenshot: boolean;
}

function geometryOf(screenshot: CanvasViewInput['activeScreenshot'], viewport: Size): Geometry {
  if (!screenshot) return { stage: viewport, picture: ZERO_RECT, fit: 1, tall: false, viewport, hasScreenshot: false };
  const { x, y, width, height, stageWidth, stageHeight, fit } = placePicture(screenshot.width, screenshot.height, viewport);
  return {
    stage: { width: stageWidth, height: stageHeight },
    picture: { x, y, width, height },
    fit,
    tall: screenshot.height / screenshot.width > TALL_RATIO,
    viewport,
    hasScreenshot: true,
  };
}

/**
 * The editor canvas's geometry: the stage's size, the picture's place on it, the zoom and the
 * view's offset. The stage is never larger than the viewport: zooming scales it and panning
 * moves it, so no drawing surface grows with the zoom.
 */
export function useCanvasView({ containerRef, activeScreenshot, dimensions, isHandToolActive }: CanvasViewInput): CanvasView {
  const [canvasZoom, setCanvasZoom] = useState(1);
  const [scroll, setScroll] = useState<Scroll>({ left: 0, top: 0 });
  const [isPanningCanvas, setIsPanningCanvas] = useState(false);
  const [spacePanArmed, setSpacePanArmed] = useState(false);

  const geometry = geometryOf(activeScreenshot, dimensions);
  // Read by handlers between redraws, so several events within one frame compound.
  const zoomRef = useRef(canvasZoom);
  const scrollRef = useRef(scroll);
  const geometryRef = useRef(geometry);
  geometryRef.current = geometry;
  const spaceRef = useRef(spacePanArmed);
  const handRef = useRef(isHandToolActive);
  const hasScreenshotRef = useRef(geometry.hasScreenshot);
  const panAnchor = useRef<{ x: number; y: number } | null>(null);
  useLayoutEffect(() => {
    zoomRef.current = canvasZoom;
    spaceRef.current = spacePanArmed;
    handRef.current = isHandToolActive;
    hasScreenshotRef.current = geometry.hasScreenshot;
  });

  const show = useCallback((zoom: number, next: Scroll) => {
    zoomRef.current = zoom;
    const { stage, viewport } = geometryRef.current;
    scrollRef.current = clampScroll(next, stage, zoom, viewport);
    setCanvasZoom(zoom);
    setScroll(scrollRef.current);
  }, []);

  const zoomCanvasTo = useCallback(
    (target: number, anchor?: { clientX: number; clientY: number }) => {
      const area = containerRef.current;
      if (!area) return;
      const from = zoomRef.current;
      const to = nextZoom(from, target);
      if (to === undefined) return;
      const { stage, viewport } = geometryRef.current;
      let offset = { x: viewport.width / 2, y: viewport.height / 2 };
      if (anchor) {
        const rect = area.getBoundingClientRect();
        offset = { x: anchor.clientX - rect.left, y: anchor.clientY - rect.top };
      }
      show(to, scrollForZoom(scrollRef.current, from, to, offset, stage, viewport));
    },
    [containerRef, show],
  );

  const centreOn = useCallback(
    (zoom: number) => {
      const { picture, tall, stage, viewport } = geometryRef.current;
      show(zoom, centredScroll(picture, zoom, tall, stage, viewport));
    },
    [show],
  );

  const fitCanvasView = useCallback(() => {
    if (!containerRef.current) return;
    const { fit, hasScreenshot } = geometryRef.current;
    if (hasScreenshot) centreOn(fit);
    else show(1, { left: 0, top: 0 });
  }, [containerRef, centreOn, show]);

  const zoomCanvasToActualSize = useCallback(() => {
    if (!containerRef.current || !geometryRef.current.hasScreenshot) return;
    centreOn(1);
  }, [containerRef, centreOn]);

  const scrollCanvasBy = useCallback(
    (dx: number, dy: number) => {
      const current = scrollRef.current;
      show(zoomRef.current, { left: current.left + dx, top: current.top + dy });
    },
    [show],
  );

  // Each screenshot is fitted once, the first time the viewport has a size while it is open.
  const lastFittedId = useRef<string | null>(null);
  const id = activeScreenshot?.id;
  const { width: viewportWidth, height: viewportHeight } = dimensions;
  useEffect(() => {
    if (id === undefined) {
      lastFittedId.current = null;
      return;
    }
    if (viewportWidth <= 0 || viewportHeight <= 0 || lastFittedId.current === id) return;
    lastFittedId.current = id;
    fitCanvasView();
  }, [id, viewportWidth, viewportHeight, fitCanvasView]);

  const canStartCanvasPan = useCallback(
    (event: Pick<MouseEvent, 'button'>) => event.button === 1 || (event.button === 0 && (spaceRef.current || handRef.current)),
    [],
  );

  const endPan = useCallback(() => {
    panAnchor.current = null;
    setIsPanningCanvas(false);
  }, []);

  const handleCanvasMouseDownCapture = useCallback(
    (event: ReactMouseEvent) => {
      if (!hasScreenshotRef.current || !canStartCanvasPan(event)) return;
      panAnchor.current = { x: event.clientX, y: event.clientY };
      setIsPanningCanvas(true);
      // The stage still gets the press; the drawing controller leaves a pan's press alone.
      event.preventDefault();
    },
    [canStartCanvasPan],
  );

  const handleCanvasMouseMoveCapture = useCallback(
    (event: ReactMouseEvent) => {
      const anchor = panAnchor.current;
      if (!anchor) return;
      panAnchor.current = { x: event.clientX, y: event.clientY };
      scrollCanvasBy(anchor.x - event.clientX, anchor.y - event.clientY);
      event.preventDefault();
    },
    [scrollCanvasBy],
  );

  // A workspace key: elsewhere (another view, the window picker) Space presses the focused button.
  useWorkspaceKeys((event) => {
    if (event.code !== 'Space' || isTypingTarget(event.target)) return false;
    setSpacePanArmed(true);
    spaceRef.current = true;
    if (hasScreenshotRef.current) event.preventDefault();
    return true;
  });

  useEffect(() => {
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.code !== 'Space') return;
      setSpacePanArmed(false);
      spaceRef.current = false;
    };
    const disarm = () => {
      setSpacePanArmed(false);
      spaceRef.current = false;
      endPan();
    };
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', disarm);
    window.addEventListener('mouseup', disarm);
    return () => {
      window.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('blur', disarm);
      window.removeEventListener('mouseup', disarm);
    };
  }, [endPan]);

  const getImageDimensions = useCallback(() => geometryRef.current.picture, []);
  const getStageSize = useCallback(() => geometryRef.current.stage, []);
  const getZoom = useCallback(() => zoomRef.current, []);

  return {
    canvasZoom,
    scroll: clampScroll(scroll, geometry.stage, canvasZoom, dimensions),
    isPanningCanvas,
    spacePanArmed,
    getImageDimensions,
    getStageSize,
    getZoom,
    zoomCanvasTo,
    fitCanvasView,
    zoomCanvasToActualSize,
    scrollCanvasBy,
    canStartCanvasPan,
    handleCanvasMouseDownCapture,
    handleCanvasMouseMoveCapture,
  };
}
