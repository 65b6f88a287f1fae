import { expect, test } from '@playwright/test';
import { DATA_DIR, installMainPageHost } from './mainPageHost.ts';
import { solidPngBase64 } from './pngFixture.ts';

test('a capture from the back end opens in the workspace and is kept in the library', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  await page.setViewportSize({ width: 1280, height: 800 });
  await installMainPageHost(page);
  await page.goto('/');

  const workspace = page.getByRole('region', { name: 'Workspace' });
  await expect(workspace.getByText('Capture region')).toBeVisible();
  await expect(workspace.getByRole('status')).toContainText('Ready');
  // The capture flow listens once the workspace is up.
  await expect.poll(() => page.evaluate(() => window.__hostCalls?.filter((c) => c.command === 'event.listen').map((c) => c.args.event))).toContain(
    'native-screenshot-captured',
  );

  await page.evaluate((base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    window.__emitFromHost?.('native-screenshot-captured', { data, width: 640, height: 400 });
  }, solidPngBase64(640, 400, [188, 32, 38, 255]));

  const picture = workspace.getByRole('img', { name: /^Screenshot / });
  await expect(picture).toBeVisible();
  await expect(picture).toHaveAttribute('data-picture-width', '640');
  await expect(workspace.getByRole('status')).toContainText('640 × 400');
  await expect(workspace.getByRole('button', { name: 'Capture Region' })).toBeVisible();

  const recent = page.getByRole('region', { name: 'Recent' });
  await expect(recent.getByRole('img', { name: /^Screenshot / })).toBeVisible();
  const commands = await page.evaluate(() => window.__hostCalls?.map((c) => c.command) ?? []);
  expect(commands).toEqual(expect.arrayContaining(['window.show', 'image.from_bytes', 'clipboard.write_image']));

  // The library gets the picture and a manifest that names it.
  const manifest = async () =>
    page.evaluate((dir) => {
      const bytes = window.__hostFiles?.get(`${dir}/library/manifest.json`);
      return bytes ? (JSON.parse(new TextDecoder().decode(bytes)) as { screenshots: { id: string; imageRelativePath: string }[] }) : null;
    }, DATA_DIR);
  await expect.poll(async () => (await manifest())?.screenshots.length).toBe(1);
  const [entry] = (await manifest())?.screenshots ?? [];
  expect(await page.evaluate((path) => window.__hostFiles?.get(path)?.length ?? 0, `${DATA_DIR}/${entry?.imageRelativePath}`)).toBeGreaterThan(0);

  await page.screenshot({ path: 'test-results/capture-workspace.png' });

  await page.getByRole('complementary', { name: 'Capture sidebar' }).getByRole('button', { name: 'Library' }).click();
  const library = page.getByRole('region', { name: 'Library' });
  await expect(library.getByText('1 item ready to reopen.')).toBeVisible();
  await library.getByRole('button', { name: /^Screenshot / }).click();
  await expect(picture).toBeVisible();
  expect(errors).toEqual([]);
});
