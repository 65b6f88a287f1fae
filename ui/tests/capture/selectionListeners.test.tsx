import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render } from '@testing-library/react';
import { scrollingName } from '../../src/shared/captureData.ts';
import { RegionSelectionListener } from '../../src/capture/RegionSelectionListener.tsx';
import { ScrollTargetListener } from '../../src/capture/ScrollTargetListener.tsx';
import { trackCaptureIntake } from '../../src/shared/captureIntakes.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, scriptCaptureHost } from './flowHarness.tsx';

const docs = { id: 42, title: 'Docs', x: 10, y: 20, width: 800, height: 600 };

describe('selection listeners', () => {
  const host = useFakeHost();
  const commands = () => host().calls.map((c) => c.command);
  const emit = (event: string, payload: unknown) => act(() => host().emitFromBackend(event, payload));

  beforeEach(() => {
    vi.useFakeTimers();
    scriptCaptureHost(host());
    host().handle('close_overlay_windows', null);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it.each([
    ['restores the main window after a cancel', {}, ['close_overlay_windows', 'window.show', 'window.unminimize', 'window.set_focus']],
    ['leaves it hidden after the quick editor copied', { restoreMainWindow: false }, ['close_overlay_windows']],
  ])('%s', async (_name, payload, expected) => {
    render(<RegionSelectionListener />);
    await advance();
    emit('region-cancelled', payload);
    await advance();
    expect(commands().filter((c) => !c.startsWith('event.'))).toEqual(expected);
  });

  it('hands a scrolling capture of the clicked window to the page', async () => {
    host().handle('get_window_at_point', docs);
    host().handle('scrolling_capture', { path: '/tmp/tarn-screenshot-captures/scroll-1.png', width: 800, height: 5000 });
    const received = vi.fn();
    window.addEventListener('screenshot-captured', received);
    render(<ScrollTargetListener />);
    await advance();
    emit('scroll-window-clicked', { x: 300, y: 400 });
    await advance(219);
    expect(commands()).not.toContain('get_window_at_point');
    await advance(1);

    expect(host().calls.find((c) => c.command === 'get_window_at_point')?.args).toEqual({ x: 300, y: 400 });
    expect(host().calls.find((c) => c.command === 'scrolling_capture')?.args).toEqual({ x: 10, y: 20, width: 800, height: 600, windowId: 42, title: 'Docs', clickX: 300, clickY: 400 });
    // The close tells the back end that a run follows, so it keeps other captures out meanwhile.
    expect(host().calls.filter((c) => c.command === 'close_overlay_windows').map((c) => c.args)).toEqual([{ scrollingRunFollows: true }]);
    const detail = (received.mock.calls[0]?.[0] as CustomEvent).detail;
    expect(detail).toMatchObject({
      name: expect.stringMatching(/^Scroll Docs - /),
      dataUrl: 'asset://localhost/%2Ftmp%2Ftarn-screenshot-captures%2Fscroll-1.png',
      width: 800,
      height: 5000,
      captureMode: 'scrolling',
      capturePlatform: 'windows',
      originalFilePath: '/tmp/tarn-screenshot-captures/scroll-1.png',
    });
    window.removeEventListener('screenshot-captured', received);
  });

  it('names the scrolled window to the back end and makes the entry its intake record holds', async () => {
    host().handle('get_window_at_point', docs);
    const intake = { id: 'kept-1', timestamp: 7000, width: 800, height: 5000, captureMode: 'scrolling', capturePlatform: 'windows', windowTitle: 'Docs', annotations: [] };
    host().handle('scrolling_capture', { path: '/tmp/tarn-screenshot-captures/scroll-1.png', width: 800, height: 5000, intake });
    const received = vi.fn();
    window.addEventListener('screenshot-captured', received);
    render(<ScrollTargetListener />);
    await advance();
    emit('scroll-window-clicked', { x: 300, y: 400 });
    await advance(1000);
    expect(host().calls.find((c) => c.command === 'scrolling_capture')?.args).toMatchObject({ windowId: 42, title: 'Docs' });
    expect((received.mock.calls[0]?.[0] as CustomEvent).detail).toMatchObject({
      id: 'kept-1',
      name: scrollingName('Docs', new Date(7000)),
      timestamp: 7000,
      captureMode: 'scrolling',
    });
    window.removeEventListener('screenshot-captured', received);
  });

  it.each([
    ['says why a capture ended early', 'Scrolling capture stopped early: the pointer left the window. The picture holds what was captured until then.'],
    ['says nothing more for a capture that reached the end', undefined],
  ])('%s', async (_name, stopMessage) => {
    host().handle('get_window_at_point', docs);
    host().handle('scrolling_capture', { path: '/tmp/tarn-screenshot-captures/scroll-2.png', width: 800, height: 900, stopReason: stopMessage ? 'pointer-left' : 'end', stopMessage });
    const received = vi.fn();
    window.addEventListener('screenshot-captured', received);
    render(<ScrollTargetListener />);
    await advance();
    emit('scroll-window-clicked', { x: 300, y: 400 });
    await advance(220);
    expect(received).toHaveBeenCalledTimes(1);
    const dialogs = host().calls.filter((c) => c.command === 'dialog.message').map((c) => c.args);
    expect(dialogs).toEqual(stopMessage ? [{ kind: 'warning', title: 'Scrolling capture', message: stopMessage }] : []);
    window.removeEventListener('screenshot-captured', received);
  });

  it('tells of an early end only once the picture has been taken in, so it stands behind the message', async () => {
    host().handle('get_window_at_point', docs);
    const stopMessage = 'Scrolling capture stopped early: it reached the limit of 50 frames per capture.';
    host().handle('scrolling_capture', { path: '/tmp/tarn-screenshot-captures/scroll-3.png', width: 800, height: 30000, stopReason: 'frame-limit', stopMessage });
    // The page takes the capture in after its clipboard copy, which takes a while.
    let takenIn: () => void = () => undefined;
    const intake = (() => void trackCaptureIntake(new Promise<void>((resolve) => (takenIn = resolve)))) as EventListener;
    window.addEventListener('screenshot-captured', intake);
    const dialogs = () => host().calls.filter((c) => c.command === 'dialog.message');
    render(<ScrollTargetListener />);
    await advance();
    emit('scroll-window-clicked', { x: 300, y: 400 });
    await advance(220);
    await advance(100);
    expect(dialogs()).toEqual([]);
    takenIn();
    await advance(100);
    expect(dialogs().map((c) => c.args)).toEqual([{ kind: 'warning', title: 'Scrolling capture', message: stopMessage }]);
    window.removeEventListener('screenshot-captured', intake);
  });

  it('retries the window lookup once, then shows the back end text', async () => {
    const notFound = 'No window found at this position. You may have clicked on the desktop or outside all windows.';
    host().handle('get_window_at_point', () => {
      throw notFound;
    });
    render(<ScrollTargetListener />);
    await advance();
    emit('scroll-window-clicked', { x: 1, y: 2 });
    await advance(220);
    expect(commands().filter((c) => c === 'get_window_at_point')).toHaveLength(1);
    await advance(260);
    expect(commands().filter((c) => c === 'get_window_at_point')).toHaveLength(2);
    expect(host().calls.find((c) => c.command === 'dialog.message')?.args).toEqual({ kind: 'error', message: `Scrolling capture failed: ${notFound}` });
    expect(commands()).not.toContain('scrolling_capture');
    // It gives the pick up before its message, which would otherwise wait for the run.
    const closes = host().calls.flatMap((c, i) => (c.command === 'close_overlay_windows' ? [[i, c.args]] : []));
    expect(closes.map(([, args]) => args)).toEqual([{ scrollingRunFollows: true }, { scrollingRunFollows: false }]);
    expect(closes[1]?.[0]).toBeLessThan(commands().indexOf('dialog.message'));
  });

  it('leaves a failed run to the back end, which ended the pick with it', async () => {
    host().handle('get_window_at_point', docs);
    host().handle('scrolling_capture', () => {
      throw 'the window went away';
    });
    render(<ScrollTargetListener />);
    await advance();
    emit('scroll-window-clicked', { x: 1, y: 2 });
    await advance(220);
    expect(host().calls.find((c) => c.command === 'dialog.message')?.args).toEqual({ kind: 'error', message: 'Scrolling capture failed: the window went away' });
    expect(host().calls.filter((c) => c.command === 'close_overlay_windows').map((c) => c.args)).toEqual([{ scrollingRunFollows: true }]);
  });

  it('stops listening when the canvas goes away, even before the registration completed', async () => {
    let grant: (value: null) => void = () => undefined;
    host().handle('event.listen', () => new Promise<null>((done) => (grant = done)));
    const { unmount } = render(<RegionSelectionListener />);
    unmount();
    grant(null);
    await advance();
    emit('region-cancelled', {});
    expect(commands()).not.toContain('close_overlay_windows');
  });
});
