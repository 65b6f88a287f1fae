import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { OverlayRoot } from '../../src/app/OverlayRoot.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, countOf, deferred, SCALED_PLACE, scene, scriptOverlayHost, sent } from './overlayHarness.tsx';

const refuse = (error: string) => () => {
  throw error;
};

describe('OverlayRoot', () => {
  const host = useFakeHost();

  // The quick editor the page loads once painted is read once ahead, so none is still loading
  // when the tests end.
  beforeAll(async () => {
    await import('../../src/quick-editor/QuickAnnotateEditor.tsx');
  }, 60_000);

  beforeEach(() => {
    vi.useFakeTimers();
    scriptOverlayHost(host());
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('shows the page at once when it loads during a session', async () => {
    render(<OverlayRoot />);
    await advance();
    expect(screen.getByTestId('overlay-scene')).toBeTruthy();
    expect(countOf(host(), 'overlay_window_ready')).toBe(1);
  });

  it('loaded between sessions, shows nothing and asks nothing more until a session is ready', async () => {
    host().handle('get_overlay_window_info', refuse('No overlay metadata available for overlay'));
    render(<OverlayRoot />);
    await advance(5000);
    expect(screen.queryByTestId('overlay-scene')).toBeNull();
    expect(host().calls.map((c) => c.command)).toEqual(['event.listen', 'get_overlay_window_info']);

    scriptOverlayHost(host());
    act(() => host().emitFromBackend('overlay-screenshot-ready', { sessionId: 7 }));
    await advance();
    expect(screen.getByTestId('overlay-scene')).toBeTruthy();
    expect(countOf(host(), 'overlay_window_ready')).toBe(1);
  });

  describe('input made before the page is ready', () => {
    const startUnplaced = async () => {
      const place = deferred();
      host().handle('get_overlay_window_info', () => place.promise);
      host().handle('get_window_at_point', { id: 1, title: 'Notes', x: -1900, y: 10, width: 300, height: 200 });
      host().handle('capture_region_to_app', null);
      render(<OverlayRoot />);
      await advance();
      act(() => host().emitFromBackend('overlay-screenshot-ready', { sessionId: 3 }));
      await advance();
      return place;
    };

    it.each([
      ['a click', [['down', 300, 200], ['up', 300, 200]], [{ command: 'get_window_at_point', args: { x: -1470, y: 300 } }]],
      ['a drag', [['down', 10, 20], ['move', 600, 100], ['move', 1200, 100], ['up', 1200, 100]], [{ command: 'capture_region_to_app', args: { x: -1905, y: 30, width: 1785, height: 120, copyToCb: true } }]],
    ] as const)('%s is taken once the page knows its place', async (_name, steps, wanted) => {
      const place = await startUnplaced();
      for (const [kind, clientX, clientY] of steps) {
        const target = kind === 'down' ? scene() : window;
        const fire = kind === 'down' ? fireEvent.mouseDown : kind === 'move' ? fireEvent.mouseMove : fireEvent.mouseUp;
        fire(target, { clientX, clientY, button: 0 });
      }
      await advance();
      expect(countOf(host(), 'get_window_at_point') + countOf(host(), 'capture_region_to_app')).toBe(0);

      place.resolve(SCALED_PLACE);
      await advance();
      const commands = new Set<string>(wanted.map((w) => w.command));
      expect(sent(host()).filter((c) => commands.has(c.command))).toEqual(wanted);
    });

    it('a right click cancels once the page is ready, and a press on the cancel button is no selection', async () => {
      const place = await startUnplaced();
      fireEvent.mouseDown(screen.getByRole('button', { name: '×' }), { button: 0 });
      fireEvent.mouseDown(scene(), { clientX: 50, clientY: 50, button: 2 });
      place.resolve(SCALED_PLACE);
      await advance();
      expect(countOf(host(), 'get_window_at_point')).toBe(0);
      expect(countOf(host(), 'close_overlay_windows')).toBe(1);
    });
  });
});
