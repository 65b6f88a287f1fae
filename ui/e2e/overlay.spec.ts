import { expect, test, type Page } from '@playwright/test';
import { installMainPageHost } from './mainPageHost.ts';
import { solidPngBase64 } from './pngFixture.ts';

const WINDOW_TEXT = 'Click to snap window or drag to select region - drag handles to resize - ESC to cancel';
const SCROLLING_TEXT = 'Click on any app to start scrolling capture - ESC to cancel';

/** Commands in the order sent, emits as "emit <event> <payload>"; listener bookkeeping left out. */
const sentCommands = (page: Page) =>
  page.evaluate(() =>
    (window.__hostCalls ?? [])
      .filter((c) => c.command !== 'event.listen' && c.command !== 'event.unlisten')
      .map((c) => (c.command === 'event.emit' ? `emit ${String(c.args.event)} ${JSON.stringify(c.args.payload)}` : c.command)),
  );
/** What the page sent after it opened. */
const sentAfterStart = async (page: Page) => (await sentCommands(page)).filter((c) => !c.startsWith('get_') && c !== 'overlay_window_ready');
const readinessReports = async (page: Page) => (await sentCommands(page)).filter((c) => c === 'overlay_window_ready');

async function openOverlay(page: Page, replies: Record<string, unknown>): Promise<string[]> {
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  await page.setViewportSize({ width: 1280, height: 720 });
  await installMainPageHost(page, { label: 'overlay', replies });
  await page.goto('/');
  return errors;
}

test('a region overlay shows its frozen screen under the instruction and cancels on Escape', async ({ page }) => {
  const dataUrl = `data:image/png;base64,${solidPngBase64(64, 36, [200, 30, 30, 255])}`;
  const errors = await openOverlay(page, {
    get_overlay_mode: 'region',
    get_overlay_screenshot: { dataUrl, width: 1280, height: 720, offsetX: 0, offsetY: 0 },
    get_overlay_window_info: { width: 1280, height: 720, screenOffsetX: 0, screenOffsetY: 0 },
  });

  const pill = page.getByRole('status');
  await expect(pill).toHaveText(WINDOW_TEXT);
  const layer = page.getByTestId('overlay-scene');
  await expect.poll(() => layer.evaluate((el) => getComputedStyle(el).backgroundImage)).toBe(`url("${dataUrl}")`);
  await expect.poll(() => readinessReports(page)).toHaveLength(1);

  const pillBox = await pill.boundingBox();
  expect(pillBox?.y).toBe(16);
  expect(Math.abs((pillBox?.x ?? 0) + (pillBox?.width ?? 0) / 2 - 640)).toBeLessThanOrEqual(1);
  expect(await page.getByRole('button', { name: '×' }).boundingBox()).toEqual({ x: 1280 - 16 - 36, y: 16, width: 36, height: 36 });

  await page.keyboard.press('Escape');
  await expect
    .poll(() => sentAfterStart(page))
    .toEqual(['emit overlay-drag-end {}', 'emit region-cancelled {}', 'close_overlay_windows']);
  expect(errors).toEqual([]);
});

test('a scrolling overlay sends the clicked screen point and closes', async ({ page }) => {
  const errors = await openOverlay(page, {
    get_overlay_mode: 'scrolling',
    // Two screen pixels per CSS pixel, on a monitor right of the primary one.
    get_overlay_window_info: { width: 2560, height: 1440, screenOffsetX: 1920, screenOffsetY: 0 },
  });
  await expect(page.getByRole('status')).toHaveText(SCROLLING_TEXT);
  await expect.poll(() => readinessReports(page)).toHaveLength(1);
  expect(await page.getByTestId('overlay-scene').evaluate((el) => getComputedStyle(el).backgroundImage)).toBe('none');

  await page.mouse.click(100, 50);
  await expect.poll(() => sentAfterStart(page)).toEqual(['emit scroll-window-clicked {"x":2120,"y":100}', 'close_overlay_windows']);
  expect(errors).toEqual([]);
});
