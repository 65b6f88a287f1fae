import { expect, type Browser, type Page } from '@playwright/test';
import { installMainPageHost, type HostOptions } from './mainPageHost.ts';
import { solidPngBase64 } from './pngFixture.ts';

const VIEW = { width: 1280, height: 720 };
const frozen = (rgba: [number, number, number, number]) => `data:image/png;base64,${solidPngBase64(64, 36, rgba)}`;

/** Each monitor's overlay: its label and its place on the virtual desktop, one screen pixel per CSS pixel. */
export const MONITORS = [
  { label: 'overlay', place: { width: 1280, height: 720, screenOffsetX: 0, screenOffsetY: 0 }, picture: frozen([30, 90, 200, 255]) },
  { label: 'overlay-1', place: { width: 1280, height: 720, screenOffsetX: 1280, screenOffsetY: 0 }, picture: frozen([40, 160, 60, 255]) },
];

/** Pages of one program: every emit reaches them all, as the host broadcasts to every web view. */
export async function openPages(browser: Browser, hosts: HostOptions[]): Promise<{ pages: Page[]; errors: string[] }> {
  const errors: string[] = [];
  const pages: Page[] = [];
  for (const options of hosts) {
    const page = await (await browser.newContext({ viewport: VIEW })).newPage();
    page.on('pageerror', (err) => errors.push(`${options.label}: ${err.message}`));
    page.on('console', (msg) => {
      // Chromium has no asset scheme, which the real host serves the frozen pictures through.
      if (msg.type() === 'error' && !msg.location().url.startsWith('asset://')) errors.push(`${options.label}: ${msg.text()}`);
    });
    await page.exposeFunction('__relayEmit', async (event: string, payload: unknown) => {
      for (const peer of pages) {
        if (peer !== page) await peer.evaluate(([e, p]) => window.__emitFromHost?.(e as string, p), [event, payload] as const);
      }
    });
    await installMainPageHost(page, { ...options, deliverEmits: true });
    pages.push(page);
  }
  for (const page of pages) await page.goto('/');
  return { pages, errors };
}

export const overlayHost = (monitor: (typeof MONITORS)[number], replies: Record<string, unknown> = {}): HostOptions => ({
  label: monitor.label,
  replies: {
    get_overlay_mode: 'region',
    get_overlay_screenshot: { dataUrl: monitor.picture, width: monitor.place.width, height: monitor.place.height, offsetX: 0, offsetY: 0 },
    get_overlay_window_info: monitor.place,
    ...replies,
  },
});

export const calls = (page: Page, command: string) =>
  page.evaluate((name) => (window.__hostCalls ?? []).filter((c) => c.command === name).map((c) => c.args), command);
export const emitted = async (page: Page, event: string) => (await calls(page, 'event.emit')).filter((a) => a.event === event).map((a) => a.payload);

export async function ready(page: Page) {
  await expect.poll(async () => (await calls(page, 'overlay_window_ready')).length).toBe(1);
  // Every drag listener is up before the first gesture.
  await expect.poll(async () => (await calls(page, 'event.listen')).map((a) => a.event)).toEqual(expect.arrayContaining(['overlay-drag-start', 'overlay-drag-move', 'overlay-drag-end']));
}

