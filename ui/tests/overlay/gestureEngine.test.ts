import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ClickSnap, SnapClick, SnapOutcome } from '../../src/overlay/clickSnap.ts';
import { createGestureEngine, type GestureEngine } from '../../src/overlay/gestureEngine.ts';
import type { OverlayGeometry, Rect } from '../../src/overlay/overlayGeometry.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

/** Two monitors side by side: A at 1 screen pixel per CSS pixel, B right of it at 1.5. */
const MONITOR_A: OverlayGeometry = { width: 1920, height: 1080, screenOffsetX: 0, screenOffsetY: 0, scaleX: 1, scaleY: 1 };
const MONITOR_B: OverlayGeometry = { width: 2880, height: 1620, screenOffsetX: 1920, screenOffsetY: 0, scaleX: 1.5, scaleY: 1.5 };

const settle = () => vi.waitFor(() => undefined).then(() => new Promise((resolve) => setTimeout(resolve, 0)));
const at = (clientX: number, clientY: number) => ({ clientX, clientY });

interface Overlay {
  engine: GestureEngine;
  snaps: SnapClick[];
  stop(): void;
}

function overlay(geometry: OverlayGeometry, snapOutcome: SnapOutcome = 'failed', snapTo?: Rect): Overlay {
  const snaps: SnapClick[] = [];
  const snap: ClickSnap = async (click, target) => {
    snaps.push(click);
    if (snapTo) await target.finishSelection(snapTo);
    return snapOutcome;
  };
  const engine = createGestureEngine({ context: () => ({ mode: 'region', isReady: true, geometry: () => geometry }), publish: () => undefined, snap });
  return { engine, snaps, stop: engine.listen() };
}

describe('selection gestures', () => {
  const host = useFakeHost();
  const emitted = () => host().calls.filter((c) => c.command === 'event.emit').map((c) => [c.args.event, c.args.payload]);
  const sent = (command: string) => host().calls.filter((c) => c.command === command).map((c) => c.args);
  let a: Overlay;
  let b: Overlay;

  beforeEach(async () => {
    host().handle('capture_region_to_app', null);
    host().handle('close_overlay_windows', null);
    a = overlay(MONITOR_A);
    b = overlay(MONITOR_B);
    await settle();
  });
  afterEach(() => {
    a.stop();
    b.stop();
    vi.restoreAllMocks();
  });

  async function drag(from: [number, number], ...path: [number, number][]) {
    await a.engine.press(at(...from));
    await settle();
    for (const point of path) {
      a.engine.move(at(...point));
      await settle();
    }
  }

  it('draws one drag on both monitors, each its own part, and hands a cross-monitor rectangle to the back end', async () => {
    await drag([100, 100], [2500, 500]);
    expect(a.engine.snapshot()).toMatchObject({ isDragging: true, region: { x: 100, y: 100, width: 1820, height: 400 } });
    // B's part starts at its left edge: 580 screen pixels wide, in its 1.5-scaled CSS pixels.
    expect(b.engine.snapshot()).toMatchObject({ isDragging: true, region: { x: 0, y: 100 / 1.5, width: 580 / 1.5, height: 400 / 1.5 } });
    expect(emitted().slice(-1)).toEqual([['overlay-drag-move', { startX: 100, startY: 100, currentX: 2500, currentY: 500 }]]);

    await a.engine.release(at(2500, 500));
    await settle();
    expect(emitted().slice(-1)).toEqual([['overlay-drag-end', {}]]);
    expect(sent('capture_region_to_app')).toEqual([{ x: 100, y: 100, width: 2400, height: 400, copyToCb: true }]);
    for (const o of [a, b]) expect(o.engine.snapshot()).toMatchObject({ isDragging: false, region: null, editorRegion: null });
  });

  it('sends a straight drag across monitors with a height of 1', async () => {
    await drag([1800, 300], [2100, 300]);
    await a.engine.release(at(2100, 300));
    await settle();
    expect(sent('capture_region_to_app')).toEqual([{ x: 1800, y: 300, width: 300, height: 1, copyToCb: true }]);
  });

  it('sends one drag event per new point, however many notifications one pointer move gives', async () => {
    await drag([100, 100], [300, 200], [300, 200], [300, 200], [301, 200]);
    expect(emitted().filter(([event]) => event === 'overlay-drag-move')).toHaveLength(2);
  });

  it('draws nothing on a monitor the drag does not reach, and hides its pill for the drag', async () => {
    await drag([100, 100], [400, 300]);
    expect(b.engine.snapshot()).toMatchObject({ isDragging: true, region: null });
  });

  it.each([
    ['6 pixels on both axes is a click', [106, 106], null],
    ['7 pixels on one axis is a drag', [107, 103], { x: 100, y: 100, width: 7, height: 3 }],
    ['5 pixels, drawn while held, is still a click', [105, 100], null],
  ])('a release %s', async (_name, [x = 0, y = 0], editorRegion) => {
    await drag([100, 100], [x, y]);
    await a.engine.release(at(x, y));
    await settle();
    expect(a.snaps).toHaveLength(editorRegion ? 0 : 1);
    expect(a.engine.snapshot().editorRegion).toEqual(editorRegion);
  });

  it('takes a release back at the start after a drag as a click that keeps none of the drag', async () => {
    await drag([100, 100], [500, 400], [101, 101]);
    // Coming back within the threshold draws nothing new, so the drag's part is still shown.
    expect(a.engine.snapshot().region).toEqual({ x: 100, y: 100, width: 400, height: 300 });
    await a.engine.release(at(101, 101));
    await settle();
    expect(a.snaps).toEqual([{ clientX: 101, clientY: 101, screen: { x: 101, y: 101 } }]);
    for (const o of [a, b]) expect(o.engine.snapshot()).toMatchObject({ isDragging: false, region: null });
    expect(emitted().filter(([event]) => event === 'overlay-drag-start')).toEqual([
      ['overlay-drag-start', { x: 100, y: 100 }],
      ['overlay-drag-start', { x: 100, y: 100 }],
    ]);
  });

  it('does not open the quick editor on the old drag when a click snaps to a window elsewhere', async () => {
    a.stop();
    a = overlay(MONITOR_A, 'window', { x: 2000, y: 50, width: 600, height: 400 });
    b.stop();
    b = overlay(MONITOR_B);
    await settle();
    await drag([100, 100], [500, 400], [100, 100]);
    await a.engine.release(at(100, 100));
    await settle();
    expect(sent('capture_region_to_app')).toEqual([{ x: 2000, y: 50, width: 600, height: 400, copyToCb: true }]);
    expect(a.engine.snapshot()).toMatchObject({ region: null, editorRegion: null });
  });

  it.each([
    ['ending on the right edge opens the quick editor', 1920, { x: 1800, y: 100, width: 120, height: 100 }, []],
    ['one pixel more goes to the back end', 1921, null, [{ x: 1800, y: 100, width: 121, height: 100, copyToCb: true }]],
  ])('a drag %s', async (_name, endX, editorRegion, captures) => {
    await drag([1800, 100], [endX, 200]);
    await a.engine.release(at(endX, 200));
    await settle();
    expect(a.engine.snapshot().editorRegion).toEqual(editorRegion);
    expect(sent('capture_region_to_app')).toEqual(captures);
  });

  it('opens the quick editor on the part in CSS pixels and ignores its own gestures while it is open', async () => {
    await b.engine.press(at(100, 100));
    b.engine.move(at(300, 200));
    await settle();
    await b.engine.release(at(300, 200));
    await settle();
    expect(b.engine.snapshot()).toMatchObject({ isDragging: false, region: { x: 100, y: 100, width: 200, height: 100 }, editorRegion: { x: 100, y: 100, width: 200, height: 100 } });
    const before = host().calls.length;
    await b.engine.press(at(10, 10));
    b.engine.move(at(600, 600));
    await b.engine.release(at(600, 600));
    await settle();
    expect(host().calls.length).toBe(before);
    expect(b.snaps).toEqual([]);
  });

  it('selects nothing for a perfectly straight stroke inside one monitor and drops its start', async () => {
    await drag([100, 100], [400, 100]);
    await a.engine.release(at(400, 100));
    await settle();
    expect(a.engine.snapshot()).toMatchObject({ isDragging: false, region: null, editorRegion: null });
    expect(emitted().slice(-1)).toEqual([['overlay-drag-end', {}]]);
    a.engine.move(at(600, 600));
    expect(a.engine.snapshot().region).toBeNull();
  });

  it('asks the back end once per overlay however often it finishes', async () => {
    const rect = { x: 1800, y: 0, width: 400, height: 100 };
    await Promise.all([a.engine.finishSelection(rect), a.engine.finishSelection(rect)]);
    await settle();
    expect(sent('capture_region_to_app')).toHaveLength(1);
  });

  it('closes the overlays when the back end refuses the capture', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host().handle('capture_region_to_app', () => {
      throw 'Invalid region size';
    });
    await a.engine.finishSelection({ x: 1800.5, y: 0, width: 400, height: 0.2 });
    await settle();
    expect(sent('capture_region_to_app')).toEqual([{ x: 1801, y: 0, width: 400, height: 1, copyToCb: true }]);
    expect(consoleError.mock.calls).toEqual([['Cross-monitor region capture failed:', 'Invalid region size']]);
    expect(sent('close_overlay_windows')).toHaveLength(1);
  });

  it('ignores drag events whose payload is not whole screen points', async () => {
    await drag([100, 100], [500, 400]);
    host().emitFromBackend('overlay-drag-start', { x: 'left', y: 1 });
    host().emitFromBackend('overlay-drag-move', { startX: 0, startY: 0, currentX: null, currentY: 9 });
    expect(b.engine.snapshot().isDragging).toBe(true);
  });
});
