import { afterEach, beforeAll, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { OverlayPage } from '../../src/app/OverlayPage.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, cancelButton, countOf, deferred, instruction, renderOverlayPage, scene, scriptOverlayHost, sent } from './overlayHarness.tsx';

const WINDOW_TEXT = 'Click to snap window or drag to select region - drag handles to resize - ESC to cancel';
const ELEMENT_TEXT = 'Click to select element or drag to select region - drag handles to resize - ESC to cancel';
const SCROLLING_TEXT = 'Click on any app to start scrolling capture - ESC to cancel';

const failWith = (error: string) => () => {
  throw error;
};

describe('OverlayPage', () => {
  const host = useFakeHost();

  // The quick editor the page loads once painted is read once ahead, so none is still loading
  // when the tests end.
  beforeAll(async () => {
    await import('../../src/quick-editor/QuickAnnotateEditor.tsx');
  }, 60_000);
  let consoleError: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    vi.useFakeTimers();
    scriptOverlayHost(host());
    consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  describe('start-up', () => {
    it('asks for settings, screenshot and place at once, then reports ready exactly once', async () => {
      const { rerender } = await renderOverlayPage();
      expect(host().calls.slice(0, 4).map((c) => c.command)).toEqual([
        'get_settings',
        'get_overlay_screenshot',
        'event.listen',
        'get_overlay_window_info',
      ]);
      expect(host().calls.find((c) => c.command === 'event.listen')?.args).toEqual({ event: 'overlay-screenshot-ready' });
      expect(host().calls.every((c) => c.command.startsWith('event.') || Object.keys(c.args).length === 0)).toBe(true);
      expect(countOf(host(), 'get_overlay_mode')).toBe(1);
      expect(countOf(host(), 'overlay_window_ready')).toBe(1);

      rerender(<OverlayPage />);
      await advance(1000);
      expect(countOf(host(), 'overlay_window_ready')).toBe(1);
      expect(countOf(host(), 'get_overlay_window_info')).toBe(1);
    });

    it('retries the place 12 times, 50 ms apart, and then stays unready with one message', async () => {
      host().handle('get_overlay_window_info', failWith('No overlay metadata available for overlay'));
      await renderOverlayPage();
      for (let attempt = 1; attempt < 12; attempt++) {
        expect(countOf(host(), 'get_overlay_window_info')).toBe(attempt);
        await advance(49);
        expect(countOf(host(), 'get_overlay_window_info')).toBe(attempt);
        await advance(1);
      }
      await advance(1000);
      expect(countOf(host(), 'get_overlay_window_info')).toBe(12);
      expect(consoleError.mock.calls).toEqual([['Failed to get overlay metadata:', 'No overlay metadata available for overlay']]);
      expect(countOf(host(), 'overlay_window_ready')).toBe(0);
    });

    it('takes a place found on a later attempt and asks no more', async () => {
      let attempts = 0;
      host().handle('get_overlay_window_info', () => {
        if (++attempts < 3) throw 'Lock error: poisoned';
        return { width: 800, height: 600, screenOffsetX: 0, screenOffsetY: 0 };
      });
      await renderOverlayPage();
      await advance(100);
      await advance(1000);
      expect(attempts).toBe(3);
      expect(countOf(host(), 'overlay_window_ready')).toBe(1);
      expect(consoleError).not.toHaveBeenCalled();
    });

    it('never reports ready for a zero size, and asks for the place only once', async () => {
      host().handle('get_overlay_window_info', { width: 0, height: 1080, screenOffsetX: 0, screenOffsetY: 0 });
      await renderOverlayPage();
      await advance(1000);
      expect(countOf(host(), 'get_overlay_window_info')).toBe(1);
      expect(countOf(host(), 'overlay_window_ready')).toBe(0);
      expect(consoleError).not.toHaveBeenCalled();
    });

    it('logs a refused readiness report and does not send it again', async () => {
      host().handle('overlay_window_ready', failWith('No active selector session'));
      await renderOverlayPage();
      await advance(1000);
      expect(countOf(host(), 'overlay_window_ready')).toBe(1);
      expect(consoleError.mock.calls).toEqual([['Failed to acknowledge overlay readiness:', 'No active selector session']]);
    });

    it('retries the screenshot 12 times, 120 ms apart, and each ready event starts a fresh chain', async () => {
      host().handle('get_overlay_screenshot', failWith('No overlay screenshot available'));
      await renderOverlayPage();
      for (let attempt = 1; attempt < 12; attempt++) {
        expect(countOf(host(), 'get_overlay_screenshot')).toBe(attempt);
        await advance(119);
        expect(countOf(host(), 'get_overlay_screenshot')).toBe(attempt);
        await advance(1);
      }
      await advance(1000);
      expect(countOf(host(), 'get_overlay_screenshot')).toBe(12);
      expect(consoleError.mock.calls).toEqual([['Failed to get overlay screenshot:', 'No overlay screenshot available']]);

      act(() => host().emitFromBackend('overlay-screenshot-ready', { sessionId: 4 }));
      await advance();
      expect(countOf(host(), 'get_overlay_screenshot')).toBe(13);
      await advance(11 * 120);
      expect(countOf(host(), 'get_overlay_screenshot')).toBe(24);
      expect(consoleError).toHaveBeenCalledTimes(2);
    });
  });

  describe('frozen screenshot', () => {
    const backgroundImage = () => scene().style.backgroundImage;

    it.each([
      [
        'a bitmap file, through its asset URL',
        { imagePath: 'C:\\Users\\Ann (Work)\\Temp\\overlay-1.bmp', dataUrl: 'data:image/png;base64,AAAA' },
        'url("asset://localhost/C%3A%5CUsers%5CAnn%20(Work)%5CTemp%5Coverlay-1.bmp")',
      ],
      ['a data URL when there is no file', { dataUrl: 'data:image/png;base64,iVBORw0K' }, 'url("data:image/png;base64,iVBORw0K")'],
      ['nothing when the answer has neither', { width: 10, height: 10 }, null],
    ])('shows %s', async (_name, answer, expected) => {
      host().handle('get_overlay_screenshot', answer);
      await renderOverlayPage();
      if (expected === null) {
        expect(scene().style.background).toBe('transparent');
      } else {
        expect(backgroundImage()).toBe(expected);
        expect([scene().style.backgroundSize, scene().style.backgroundRepeat]).toEqual(['100% 100%', 'no-repeat']);
      }
    });

    it('draws the picture its window shows, and its dim, itself once it has it, and adds nothing before', async () => {
      // jsdom decodes no image.
      Object.defineProperty(HTMLImageElement.prototype, 'decode', { configurable: true, value: () => Promise.resolve() });
      onTestFinished(() => {
        delete (HTMLImageElement.prototype as { decode?: unknown }).decode;
      });
      const answer = deferred();
      host().handle('get_overlay_screenshot', () => answer.promise);
      await renderOverlayPage();
      // The window dims its own copy from its first frame on: the page adds no dim before it has the picture.
      expect(screen.queryByTestId('overlay-dim')).toBeNull();
      expect(scene().style.background).toBe('transparent');
      // jsdom draws no canvas: what is drawn into it is kept, with whether the dim was up by then.
      const drawn: { src: string; x: number; y: number; dimUp: boolean }[] = [];
      const getContext = vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
        () =>
          ({
            drawImage: (image: HTMLImageElement, x: number, y: number) =>
              drawn.push({ src: image.src, x, y, dimUp: screen.queryByTestId('overlay-dim') !== null }),
            // The dim's own canvas.
            fillRect: () => undefined,
            clearRect: () => undefined,
          }) as unknown as CanvasRenderingContext2D,
      );
      onTestFinished(() => getContext.mockRestore());
      answer.resolve({ imagePath: '/tmp/tarn-screenshot-captures/overlay-3-overlay.bmp', nativeBackground: true });
      await advance();
      // Into a canvas of its own, in the commit that puts up the dim: a CSS background of a large
      // picture may be painted frames after the dim, which would show the dim over nothing.
      expect(drawn).toEqual([{ src: expect.stringContaining('overlay-3-overlay.bmp'), x: 0, y: 0, dimUp: true }]);
      expect(screen.getByTestId('overlay-picture').style.width).toBe('100%');
      expect(scene().style.background).toBe('transparent');
      expect(screen.getByTestId('overlay-dim')).toBeDefined();
      expect(countOf(host(), 'get_overlay_screenshot')).toBe(1);
    });

    it('dims together with a picture of its own', async () => {
      host().handle('get_overlay_screenshot', { dataUrl: 'data:image/png;base64,AAAA' });
      await renderOverlayPage();
      expect(screen.getByTestId('overlay-dim')).toBeDefined();
    });

    it('lets the later of two answers stand and keeps the picture for an answer with neither', async () => {
      const late = deferred();
      let calls = 0;
      host().handle('get_overlay_screenshot', () => (++calls === 1 ? { dataUrl: 'data:image/png;base64,Rmlyc3Q=' } : late.promise));
      await renderOverlayPage();
      act(() => host().emitFromBackend('overlay-screenshot-ready', { sessionId: 1 }));
      await advance();
      expect(backgroundImage()).toBe('url("data:image/png;base64,Rmlyc3Q=")');
      late.resolve({ width: 1, height: 1 });
      await advance();
      expect(backgroundImage()).toBe('url("data:image/png;base64,Rmlyc3Q=")');
    });

    it('keeps the frozen picture and its listener when the mode turns out to be scrolling', async () => {
      const mode = deferred<string>();
      let calls = 0;
      host().handle('get_overlay_mode', () => mode.promise);
      host().handle('get_overlay_screenshot', () => (++calls === 1 ? { imagePath: '/tmp/a.bmp' } : { dataUrl: 'data:image/png;base64,U2Vjb25k' }));
      await renderOverlayPage();
      expect(backgroundImage()).toContain('asset://localhost/%2Ftmp%2Fa.bmp');
      expect(instruction()).toBe(WINDOW_TEXT);

      mode.resolve('scrolling');
      await advance();
      // Without a compositor a transparent overlay would show black instead of the windows.
      expect(backgroundImage()).toContain('asset://localhost/%2Ftmp%2Fa.bmp');
      expect(instruction()).toBe(SCROLLING_TEXT);
      expect(host().calls.filter((c) => c.command === 'event.unlisten' && c.args.event === 'overlay-screenshot-ready')).toEqual([]);

      act(() => host().emitFromBackend('overlay-screenshot-ready', { sessionId: 1 }));
      await advance();
      expect(backgroundImage()).toBe('url("data:image/png;base64,U2Vjb25k")');
      expect(calls).toBe(2);
    });
  });

  it.each([
    ['detection on', { windowsElementDetectionEnabled: true }, 'region', ELEMENT_TEXT],
    ['detection off', { windowsElementDetectionEnabled: false }, 'region', WINDOW_TEXT],
    ['a flag that is no boolean', { windowsElementDetectionEnabled: 'true' }, 'region', WINDOW_TEXT],
    ['unreadable settings', failWith('Failed to read settings: denied'), 'region', WINDOW_TEXT],
    ['scrolling mode', { windowsElementDetectionEnabled: true }, 'scrolling', SCROLLING_TEXT],
    ['any other mode text', {}, 'Scrolling', WINDOW_TEXT],
  ])('shows the instruction for %s', async (_name, settings, mode, text) => {
    host().handle('get_settings', settings);
    host().handle('get_overlay_mode', mode);
    await renderOverlayPage();
    expect(instruction()).toBe(text);
    expect(consoleError).not.toHaveBeenCalled();
  });

  it('stays in region mode when the mode cannot be read, and says so', async () => {
    host().handle('get_overlay_mode', failWith('Lock error: poisoned'));
    await renderOverlayPage();
    await advance(1000);
    expect(instruction()).toBe(WINDOW_TEXT);
    expect(countOf(host(), 'get_overlay_mode')).toBe(1);
    expect(consoleError.mock.calls).toEqual([['Failed to get overlay mode:', 'Lock error: poisoned']]);
  });

  describe('scrolling target', () => {
    beforeEach(() => host().handle('get_overlay_mode', 'scrolling'));

    it('sends the pressed screen point once, then closes the overlays', async () => {
      await renderOverlayPage();
      // 1.5 screen pixels per CSS pixel: 4.5 rounds up to 5, 7.5 to 8.
      fireEvent.mouseDown(scene(), { clientX: 3, clientY: 5, button: 0 });
      await advance();
      // The second press of a double click must not start a second capture.
      fireEvent.mouseDown(scene(), { clientX: 300, clientY: 300, button: 0 });
      fireEvent.mouseUp(scene(), { clientX: 300, clientY: 300, button: 0 });
      await advance();
      expect(sent(host()).slice(-2)).toEqual([
        { command: 'emit scroll-window-clicked', args: { x: -1915, y: 8 } },
        { command: 'close_overlay_windows', args: {} },
      ]);
      expect(countOf(host(), 'event.emit')).toBe(1);
    });

    it.each([
      ['before the page is ready', () => host().handle('get_overlay_window_info', deferred().promise), () => fireEvent.mouseDown(scene(), { button: 0 })],
      ['with the right button', () => undefined, () => fireEvent.mouseDown(scene(), { button: 2 })],
      ['on the cancel button', () => undefined, () => fireEvent.mouseDown(cancelButton(), { button: 0 })],
      ['by a release', () => undefined, () => fireEvent.mouseUp(scene(), { button: 0 })],
    ])('ignores a press %s', async (_name, setUp, press) => {
      setUp();
      await renderOverlayPage();
      press();
      await advance();
      expect(countOf(host(), 'event.emit')).toBe(0);
      expect(countOf(host(), 'close_overlay_windows')).toBe(0);
    });

    it('takes a press again after the point could not be sent', async () => {
      let refusals = 1;
      host().handle('event.emit', () => {
        if (refusals-- > 0) throw 'event.emit not allowed';
        return null;
      });
      const unhandled = vi.fn();
      process.on('unhandledRejection', unhandled);
      await renderOverlayPage();
      fireEvent.mouseDown(scene(), { clientX: 0, clientY: 0, button: 0 });
      await advance();
      expect(countOf(host(), 'close_overlay_windows')).toBe(0);
      fireEvent.mouseDown(scene(), { clientX: 2, clientY: 2, button: 0 });
      await advance();
      process.off('unhandledRejection', unhandled);
      expect(unhandled).toHaveBeenCalledWith('event.emit not allowed', expect.anything());
      expect(sent(host()).slice(-3)).toEqual([
        { command: 'emit scroll-window-clicked', args: { x: -1920, y: 0 } },
        { command: 'emit scroll-window-clicked', args: { x: -1917, y: 3 } },
        { command: 'close_overlay_windows', args: {} },
      ]);
    });
  });

  describe('gestures on the page', () => {
    beforeEach(() => {
      host().handle('get_window_at_point', { id: 1, title: 'Notes', x: -1900, y: 10, width: 300, height: 200 });
      host().handle('capture_region_to_app', null);
    });

    it('maps a drag in CSS pixels to a screen rectangle on a scaled monitor', async () => {
      await renderOverlayPage();
      fireEvent.mouseDown(scene(), { clientX: 10, clientY: 20, button: 0 });
      await advance();
      fireEvent.mouseMove(window, { clientX: 1200, clientY: 100 });
      await advance();
      expect(screen.getByTestId('overlay-selection').textContent).toBe('1014 x 80');
      // Released over the monitor to the right: the window, not the scene, hears it.
      fireEvent.mouseUp(document.body, { clientX: 1200, clientY: 100, button: 0 });
      await advance();
      expect(sent(host()).filter((c) => c.command === 'capture_region_to_app')).toEqual([
        { command: 'capture_region_to_app', args: { x: -1905, y: 30, width: 1785, height: 120, copyToCb: true } },
      ]);
    });

    it.each([
      ['a release of the right button', () => fireEvent.mouseUp(scene(), { clientX: 400, clientY: 300, button: 2 })],
      ['a press and release on the cancel button', () => {
        fireEvent.mouseDown(cancelButton(), { button: 0 });
        fireEvent.mouseUp(cancelButton(), { button: 0 });
      }],
    ])('ends no gesture with %s, also one mirrored from another overlay', async (_name, trigger) => {
      await renderOverlayPage();
      host().emitFromBackend('overlay-drag-start', { x: -1800, y: 50 });
      await advance();
      trigger();
      await advance();
      expect(countOf(host(), 'get_window_at_point')).toBe(0);
      expect(countOf(host(), 'capture_region_to_app')).toBe(0);
    });
  });

  describe('cancel', () => {
    const cancelled = [
      { command: 'emit overlay-drag-end', args: {} },
      { command: 'emit region-cancelled', args: {} },
      { command: 'close_overlay_windows', args: {} },
    ];

    it.each([
      ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' }), true],
      ['a right click', () => fireEvent.contextMenu(scene()), false],
      ['a right click on the cancel button', () => fireEvent.contextMenu(cancelButton()), false],
      ['the cancel button', () => fireEvent.click(cancelButton()), true],
    ])('%s ends the selection, also on a page that never became ready', async (_name, trigger, defaultKept) => {
      host().handle('get_overlay_window_info', { width: 0, height: 0, screenOffsetX: 0, screenOffsetY: 0 });
      host().handle('get_overlay_mode', 'scrolling');
      await renderOverlayPage();
      expect(trigger()).toBe(defaultKept);
      await advance();
      expect(sent(host()).filter((c) => !c.command.startsWith('get_'))).toEqual(cancelled);
    });

    it("keeps the web view's own copy from replacing the clipboard, outside text fields", async () => {
      await renderOverlayPage();
      // fireEvent answers false once the default is prevented.
      expect(fireEvent.keyDown(window, { key: 'c', ctrlKey: true })).toBe(false);
      expect(fireEvent.keyDown(window, { key: 'C', metaKey: true, shiftKey: true })).toBe(false);
      const field = document.body.appendChild(document.createElement('input'));
      expect(fireEvent.keyDown(field, { key: 'c', ctrlKey: true })).toBe(true);
      field.remove();
      await advance();
      expect(countOf(host(), 'event.emit')).toBe(0);
    });

    it('ignores other keys and stops listening when the page goes', async () => {
      const { unmount } = await renderOverlayPage();
      fireEvent.keyDown(window, { key: 'Enter' });
      unmount();
      fireEvent.keyDown(window, { key: 'Escape' });
      await advance();
      expect(countOf(host(), 'event.emit')).toBe(0);
    });

    it('closes its own window when the overlays cannot be closed', async () => {
      host().handle('close_overlay_windows', failWith('Lock error: poisoned'));
      await renderOverlayPage();
      fireEvent.keyDown(window, { key: 'Escape' });
      await advance();
      expect(sent(host()).slice(-2).map((c) => c.command)).toEqual(['close_overlay_windows', 'window.close']);
      expect(consoleError.mock.calls).toEqual([['Failed to close all overlay windows:', 'Lock error: poisoned']]);
    });
  });
});
