import { act, render, screen } from '@testing-library/react';
import { vi } from 'vitest';
import type { FakeHost } from '../../src/bridge/fake.ts';
import { OverlayPage } from '../../src/app/OverlayPage.tsx';

/** Lets replies, and timers up to `ms` from now, run. */
export const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

/** 1.5 screen pixels per CSS pixel in jsdom's 1024 × 768 viewport, on a monitor left of the primary one. */
export const SCALED_PLACE = { width: 1536, height: 1152, screenOffsetX: -1920, screenOffsetY: 0 };

/** A 2-D context that takes every call and setting and draws nothing. */
const silentContext = () =>
  new Proxy({}, { get: (fields: Record<string | symbol, unknown>, key) => (key in fields ? fields[key] : () => undefined), set: (fields, key, value) => ((fields[key] = value), true) }) as unknown as RenderingContext;

/**
 * Replies for every command an overlay page sends, so a test scripts only what it is about. The
 * page builds its quick editor's canvases ahead, which jsdom has no drawing for: canvases get a
 * context that draws nothing.
 */
export function scriptOverlayHost(host: FakeHost): void {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => silentContext());
  for (const [command, reply] of Object.entries({
    get_settings: {},
    get_overlay_mode: 'region',
    get_overlay_screenshot: { imagePath: '/tmp/tarn-screenshot-captures/overlay-0.bmp', width: 1536, height: 1152, offsetX: -1920, offsetY: 0 },
    get_overlay_window_info: SCALED_PLACE,
    overlay_window_ready: null,
    close_overlay_windows: null,
    'window.close': null,
    record_diagnostic_event: null,
  })) {
    host.handle(command, reply);
  }
}

/** A reply that the test hands out when it chooses. */
export function deferred<T = unknown>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (error: unknown) => void = () => undefined;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export async function renderOverlayPage() {
  const view = render(<OverlayPage />);
  await advance();
  return view;
}

export const scene = () => screen.getByTestId('overlay-scene');
export const cancelButton = () => screen.getByRole('button', { name: '×' });
export const instruction = () => screen.queryByRole('status')?.textContent;

/** The commands sent, without the listener bookkeeping; emits shown as "emit <event>". */
export function sent(host: FakeHost): { command: string; args: Record<string, unknown> }[] {
  return host.calls
    .filter((c) => c.command !== 'event.listen' && c.command !== 'event.unlisten')
    .map((c) => (c.command === 'event.emit' ? { command: `emit ${String(c.args.event)}`, args: (c.args.payload ?? {}) as Record<string, unknown> } : c));
}

export const countOf = (host: FakeHost, command: string) => host.calls.filter((c) => c.command === command).length;
