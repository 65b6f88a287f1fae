import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup } from '@testing-library/react';
import { captureIntakesSettled } from '../../src/shared/captureIntakes.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, renderCaptureFlow, scriptCaptureHost } from './flowHarness.tsx';

// The start of a PNG file, enough for the page to take the bytes as a picture.
const PNG = [137, 80, 78, 71];

describe('capture triggers', () => {
  const host = useFakeHost();
  let error: ReturnType<typeof vi.spyOn>;
  let log: ReturnType<typeof vi.spyOn>;
  const count = (command: string) => host().calls.filter((c) => c.command === command).length;
  const shortcut = (mode: string) => act(() => host().emitFromBackend('shortcut-triggered', mode));

  beforeEach(() => {
    vi.useFakeTimers();
    URL.createObjectURL = vi.fn(() => 'blob:tarn/capture');
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    scriptCaptureHost(host());
  });

  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.useRealTimers();
    delete (URL as { createObjectURL?: unknown }).createObjectURL;
  });

  it('acts on each request it receives, the back end having dropped a held key\'s repeats', async () => {
    const flow = renderCaptureFlow();
    await advance();
    shortcut('region');
    shortcut('region');
    shortcut('scrolling');
    await advance();
    expect(count('start_region_selection')).toBe(2);
    expect(count('start_scrolling_selection')).toBe(1);
    expect(vi.mocked(flow.input.setCaptureMode).mock.calls.map(([mode]) => mode)).toEqual(['region', 'region', 'scrolling']);
  });

  it('opens the window picker for the window hotkey, and from the router request', async () => {
    const flow = renderCaptureFlow();
    await advance();
    shortcut('window');
    expect(flow.result.current.showWindowSelector).toBe(true);
    act(() => flow.result.current.setShowWindowSelector(false));
    act(() => void window.dispatchEvent(new CustomEvent('tarn-open-window-selector')));
    expect(flow.result.current.showWindowSelector).toBe(true);
  });

  it('brings the main window forward with the picker, from the hotkey, the button and the first launch', async () => {
    const restores = () => host().calls.filter((c) => c.command.startsWith('window.')).map((c) => c.command);
    host().handle('take_initial_capture_mode', 'window');
    const flow = renderCaptureFlow({ captureMode: 'window' });
    await advance();
    expect(flow.result.current.showWindowSelector).toBe(true);
    expect(restores()).toEqual(['window.show', 'window.unminimize', 'window.set_focus']);
    await advance(600);
    shortcut('window');
    act(() => flow.result.current.handleCapture());
    expect(restores()).toHaveLength(9);
  });

  it("serves the first launch's request through the same path", async () => {
    host().handle('capture_screen', { data: new Uint8Array(PNG), width: 2, height: 2 });
    host().handle('take_initial_capture_mode', 'monitor');
    const flow = renderCaptureFlow();
    await advance();
    expect(host().calls.find((c) => c.command === 'capture_screen')?.args).toEqual({ mode: 'monitor', copyToCb: true, restoreWindow: true });
    expect(flow.input.setCaptureMode).toHaveBeenCalledWith('monitor');
    expect(flow.input.addScreenshot).toHaveBeenCalledWith(expect.objectContaining({ captureMode: 'monitor' }));
    expect(log).toHaveBeenCalledWith('[capture/monitor] invoke_start');
    expect(log).toHaveBeenCalledWith(expect.stringMatching(/^\[capture\/monitor\] backend_roundtrip=[\d.]+ms size=2x2$/));
  });

  it('counts a requested screen capture as on its way into the store until it is added', async () => {
    let reply: (value: unknown) => void = () => undefined;
    host().handle('capture_screen', () => new Promise((resolve) => (reply = resolve)));
    const flow = renderCaptureFlow();
    await advance();
    shortcut('fullscreen');
    let settled = false;
    void captureIntakesSettled().then(() => (settled = true));
    await advance(50);
    expect(settled).toBe(false);
    reply({ data: new Uint8Array(PNG), width: 2, height: 2 });
    await advance();
    expect(flow.input.addScreenshot).toHaveBeenCalledTimes(1);
    expect(settled).toBe(true);
  });

  it('tells the back end it hears captures once both capture events are subscribed', async () => {
    renderCaptureFlow();
    await advance();
    const steps = host().calls.map((c) => (c.command === 'event.listen' ? `listen ${String(c.args.event)}` : c.command));
    const reported = steps.indexOf('main_page_listening');
    expect(count('main_page_listening')).toBe(1);
    expect(reported).toBeGreaterThan(steps.indexOf('listen shortcut-triggered'));
    expect(reported).toBeGreaterThan(steps.indexOf('listen native-screenshot-captured'));
  });

  it('listens only while the workspace is shown', async () => {
    const flow = renderCaptureFlow({ isActiveView: false });
    await advance();
    act(() => void window.dispatchEvent(new CustomEvent('tarn-open-window-selector')));
    expect(count('event.listen')).toBe(0);
    expect(flow.result.current.showWindowSelector).toBe(false);

    flow.update({ isActiveView: true });
    await advance();
    expect(count('take_initial_capture_mode')).toBe(1);
    flow.update({ isActiveView: false });
    shortcut('region');
    await advance();
    expect(count('start_region_selection')).toBe(0);
  });

  it('waits the capture delay before a capture from the button', async () => {
    scriptCaptureHost(host(), { captureDelay: 3 });
    host().handle('capture_screen', { data: new Uint8Array(PNG), width: 2, height: 2 });
    const flow = renderCaptureFlow({ captureMode: 'fullscreen' });
    await advance();
    act(() => flow.result.current.handleCapture());
    await advance(2999);
    expect(count('capture_screen')).toBe(0);
    await advance(1);
    expect(count('capture_screen')).toBe(1);
  });

  it('never starts a delayed capture once the canvas is gone', async () => {
    scriptCaptureHost(host(), { captureDelay: 0.5 });
    const flow = renderCaptureFlow({ captureMode: 'monitor' });
    await advance();
    act(() => flow.result.current.handleCapture());
    await advance(100);
    flow.unmount();
    await advance(1000);
    expect(count('capture_screen')).toBe(0);
  });

  it.each([
    ['fullscreen', 'capture_screen', 'fullscreen capture failed:', 'Failed to capture all screens: no display'],
    ['monitor', 'capture_screen', 'monitor capture failed:', 'Failed to capture active monitor: no display'],
    ['region', 'start_region_selection', 'Failed to start region selection:', 'Failed to open region selector: no display'],
    ['scrolling', 'start_scrolling_selection', 'Failed to start scrolling selection:', 'Failed to open scrolling selector: no display'],
  ])('reports a failed %s start', async (mode, command, consoleText, boxText) => {
    host().handle(command, () => {
      throw 'no display';
    });
    const flow = renderCaptureFlow({ captureMode: mode });
    await advance();
    act(() => flow.result.current.handleCapture());
    await advance();
    expect(error).toHaveBeenCalledWith(consoleText, 'no display');
    expect(host().calls.find((c) => c.command === 'dialog.message')?.args).toEqual({ kind: 'error', message: boxText });
    expect(host().calls.find((c) => c.command === 'record_diagnostic_event')?.args).toEqual({ event: 'capture_failed' });
    expect(flow.input.addScreenshot).not.toHaveBeenCalled();
  });

  it('captures the picked window and reports a failure with the back end text', async () => {
    host().handle('capture_window', ({ windowId }: Record<string, unknown>) => {
      if (windowId === 9) throw 'Window not found';
      if (windowId === 11) throw 'Failed to capture window: Window 11 is minimized';
      return { data: new Uint8Array(PNG), width: 5, height: 5 };
    });
    const flow = renderCaptureFlow();
    await advance();
    act(() => flow.result.current.handleWindowSelect(4));
    await advance();
    expect(flow.input.addScreenshot).toHaveBeenCalledWith(expect.objectContaining({ captureMode: 'window', width: 5 }));

    act(() => flow.result.current.handleWindowSelect(9));
    await advance();
    expect(error).toHaveBeenCalledWith('Window capture failed:', 'Window not found');
    expect(host().calls.filter((c) => c.command === 'dialog.message').at(-1)?.args).toEqual({ kind: 'error', message: 'Window capture failed: Window not found' });

    // A window minimised since the picker listed it: plain words instead of the back end's.
    act(() => flow.result.current.handleWindowSelect(11));
    await advance();
    expect(host().calls.filter((c) => c.command === 'dialog.message').at(-1)?.args).toEqual({
      kind: 'error',
      message: 'Window capture failed: Restore this window to capture it',
    });
  });
});
