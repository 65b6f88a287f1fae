import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SnapOutcome } from '../../src/overlay/clickSnap.ts';
import { clickSnap, type ClickSnapContext } from '../../src/overlay/elementSnap.ts';
import type { DetectedElement } from '../../src/overlay/detectedElement.ts';
import type { Rect } from '../../src/overlay/overlayGeometry.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

// Twice as many screen pixels as CSS pixels, on a monitor right of the primary one.
const GEOMETRY = { width: 2048, height: 1536, screenOffsetX: 1920, screenOffsetY: 0, scaleX: 2, scaleY: 2 };
const WINDOW = { id: 7, title: 'Editor', x: 1900, y: -8, width: 1200, height: 900 };
const BUTTON = { x: 2000, y: 100, width: 120, height: 40, name: 'OK (Button)', type: 'Button' };

const highlighted: DetectedElement = {
  x: 40,
  y: 50,
  width: 60,
  height: 20,
  screenX: 2000,
  screenY: 100,
  screenWidth: 120,
  screenHeight: 40,
  name: 'OK (Button)',
  type: 'Button',
};

describe('clickSnap', () => {
  const host = useFakeHost();
  const commands = () => host().calls.map((c) => (c.command === 'event.emit' ? [String(c.args.event), c.args.payload] : [c.command, c.args]));
  let consoleError: ReturnType<typeof vi.spyOn>;
  let finished: Rect[];
  let outcome: SnapOutcome | undefined;
  let highlight: DetectedElement[][];

  const context = (patch: Partial<ClickSnapContext> = {}): ClickSnapContext => ({
    elementDetection: true,
    isReady: true,
    geometry: () => GEOMETRY,
    detectedElements: [],
    setDetectedElements: (list) => void highlight.push(list),
    finishSelection: (rect) => void finished.push(rect),
    ...patch,
  });
  // Client (50, 60) is screen (2020, 120).
  const release = async (c: ClickSnapContext) => {
    outcome = await clickSnap(c, { clientX: 50, clientY: 60 }, { x: 2020, y: 120 });
  };

  beforeEach(() => {
    finished = [];
    outcome = undefined;
    highlight = [];
    host().handle('get_window_at_point', WINDOW);
    host().handle('get_elements_at_point', [{ ...WINDOW, name: 'Editor', type: 'Window' }, BUTTON]);
    consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  it('takes the highlighted element as it is, asking nothing', async () => {
    await release(context({ detectedElements: [highlighted] }));
    expect(finished).toEqual([{ x: 2000, y: 100, width: 120, height: 40 }]);
    expect(commands()).toEqual([]);
    expect(outcome).toBe('element');
  });

  it('without a highlight asks for the elements at the click and highlights the one it takes', async () => {
    await release(context());
    expect(commands()).toEqual([['get_elements_at_point', { x: 2020, y: 120 }]]);
    expect(finished).toEqual([{ x: 2000, y: 100, width: 120, height: 40 }]);
    expect(highlight).toHaveLength(1);
    expect(highlight[0]?.[0]).toMatchObject({ x: 40, y: 50, width: 60, height: 20, screenX: 2000, type: 'Button' });
  });

  it('falls back to the window when element detection fails', async () => {
    host().handle('get_elements_at_point', () => {
      throw 'No non-overlay top-level window found under cursor at (2020, 120)';
    });
    await release(context());
    expect(consoleError).toHaveBeenCalledWith('Element detection error:', 'No non-overlay top-level window found under cursor at (2020, 120)');
    expect(highlight).toEqual([[]]);
    expect(finished).toEqual([{ x: 1900, y: -8, width: 1200, height: 900 }]);
    expect(outcome).toBe('window');
  });

  it('with detection off goes straight to the window under the point', async () => {
    await release(context({ elementDetection: false, detectedElements: [highlighted] }));
    expect(commands()).toEqual([['get_window_at_point', { x: 2020, y: 120 }]]);
    expect(finished).toEqual([{ x: 1900, y: -8, width: 1200, height: 900 }]);
    expect(outcome).toBe('window');
  });

  it.each([
    [
      'no window under the point',
      () => host().handle('get_window_at_point', () => {
        throw 'No window found at this position. You may have clicked on the desktop or outside all windows.';
      }),
      false,
      'No window found at this position. You may have clicked on the desktop or outside all windows.',
    ],
    ['a hand-over that fails', () => undefined, true, 'quick editor failed'],
    // The road every click snap shares with the page without element snapping: a reply it cannot read selects nothing.
    ['a window reply without a rectangle', () => host().handle('get_window_at_point', { id: 7, title: 'Editor' }), false, new Error('The window under the point has no rectangle')],
  ])('ends the gesture and selects nothing after %s', async (_name, script, withHighlight, error) => {
    script();
    const failing = (): void => {
      throw error;
    };
    await release(context({ elementDetection: withHighlight, detectedElements: withHighlight ? [highlighted] : [], ...(withHighlight ? { finishSelection: failing } : {}) }));
    expect(consoleError).toHaveBeenCalledWith('Click snap failed to resolve a target:', error);
    expect(commands()).toContainEqual(['overlay-drag-end', {}]);
    expect(finished).toEqual([]);
    expect(outcome).toBe('failed');
  });
});
