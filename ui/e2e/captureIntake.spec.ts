import { expect, test } from '@playwright/test';
import { hostCalls, openMainPage, picture } from './mainPageHost.ts';

const scrolled = picture(400, 1800, [36, 120, 90, 255]);
const SCROLL_FILE = '/tmp/tarn/captures/scroll-1.png';
const target = { id: 77, title: 'Long page', x: 100, y: 80, width: 400, height: 600 };

test('a scrolling capture finished while the library is shown is copied to the clipboard and shown, as in the workspace', async ({ page }) => {
  const errors = await openMainPage(page, {
    replies: { get_window_at_point: target, scrolling_capture: { path: SCROLL_FILE, width: scrolled.width, height: scrolled.height } },
  });
  await page.evaluate(
    ({ path, png }) => window.__hostFiles?.set(path, Uint8Array.from(atob(png), (c) => c.charCodeAt(0))),
    { path: SCROLL_FILE, png: scrolled.png },
  );
  await page.getByRole('complementary', { name: 'Capture sidebar' }).getByRole('button', { name: 'Library' }).click();
  await expect(page.getByRole('region', { name: 'Library' })).toBeVisible();

  // The click on the scrolling target, as the overlay reports it.
  await page.evaluate(() => window.__emitFromHost?.('scroll-window-clicked', { x: 300, y: 400 }));
  const workspace = page.getByRole('region', { name: 'Workspace' });
  const stage = workspace.getByRole('img', { name: /^Scroll Long page - / });
  await expect(stage).toBeVisible();
  await expect(page.getByRole('region', { name: 'Library' })).toBeHidden();
  await expect(workspace.getByRole('status')).toContainText(`${scrolled.width} × ${scrolled.height}`);
  await expect(stage).toHaveAttribute('data-picture-height', String(scrolled.height));

  // On the clipboard: the capture file's own bytes.
  await expect.poll(async () => (await hostCalls(page, 'clipboard.write_image')).length).toBe(1);
  const copied = await page.evaluate(() => {
    const made = (window.__hostCalls ?? []).filter((c) => c.command === 'image.from_bytes');
    return Array.from((made.at(-1)?.args.bytes as Uint8Array | undefined) ?? []);
  });
  expect(copied).toEqual(Array.from(Buffer.from(scrolled.png, 'base64')));
  expect((await hostCalls(page, 'scrolling_capture'))[0]).toMatchObject({ windowId: 77, clickX: 300, clickY: 400 });
  // Chromium has no asset scheme for the capture file's URL; the page reads the file through the host then.
  expect(errors.filter((text) => !text.includes('URL scheme "asset" is not supported'))).toEqual([]);
});
