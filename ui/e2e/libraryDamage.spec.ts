import { expect, test, type Page } from '@playwright/test';
import { DATA_DIR, expectShown, hostCalls, installMainPageHost, picture } from './mainPageHost.ts';

// A saved library as something else left it: one screenshot whose annotations are damaged beyond
// drawing, and one saved without a thumbnail.
const DAMAGED = picture(800, 500, [30, 90, 200, 255]);
const PLAIN = picture(640, 400, [40, 160, 60, 255]);
const SAVED_AS = '/home/ada/Pictures/plain.png';

// The Recent cards; one without a thumbnail has no picture to name it.
const recent = (page: Page) => page.getByRole('region', { name: 'Recent' }).getByRole('button', { name: /^(?!New Capture$)/ });
const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Editor' });

async function seedLibrary(page: Page) {
  const entry = (id: string, shot: typeof DAMAGED, timestamp: number, annotations: unknown[]) => ({
    id,
    name: `Screenshot ${id}`,
    timestamp,
    width: shot.width,
    height: shot.height,
    annotations,
    imageRelativePath: `library/images/${id}.png`,
  });
  const manifest = {
    version: 1,
    screenshots: [
      entry('damaged', DAMAGED, 2000, [
        { id: 'a1', type: 'speech', x: 400, y: 400, width: -1e308, height: 1e308, text: 'hi' },
        { id: 'a2', type: 'blur', x: 0, y: 0, width: 1e9, height: 1e9 },
      ]),
      entry('plain', PLAIN, 1000, []),
    ],
  };
  await page.addInitScript(
    ({ dir, text, damaged, plain }) => {
      const bytesOf = (base64: string) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const files = window.__hostFiles;
      if (!files) throw new Error('no host files');
      files.set(`${dir}/library/manifest.json`, new TextEncoder().encode(text));
      files.set(`${dir}/library/images/damaged.png`, bytesOf(damaged));
      files.set(`${dir}/library/images/plain.png`, bytesOf(plain));
    },
    { dir: DATA_DIR, text: JSON.stringify(manifest), damaged: DAMAGED.png, plain: PLAIN.png },
  );
}

/** Every pixel of the PNG, counted by whether it is exactly the colour. */
const pixelsOf = (page: Page, png: number[], colour: number[]) =>
  page.evaluate(
    async ({ bytes, c }) => {
      const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d')!;
      context.drawImage(bitmap, 0, 0);
      const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      let other = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] !== c[0] || data[i + 1] !== c[1] || data[i + 2] !== c[2] || data[i + 3] !== c[3]) other += 1;
      return { size: [bitmap.width, bitmap.height], other };
    },
    { bytes: png, c: colour },
  );

const savedEntry = (page: Page, id: string) =>
  page.evaluate(
    ({ dir, id }) => {
      const bytes = window.__hostFiles?.get(`${dir}/library/manifest.json`);
      if (!bytes) return null;
      const manifest = JSON.parse(new TextDecoder().decode(bytes)) as { screenshots: { id: string; thumbnailDataUrl?: string; annotations: Record<string, number>[] }[] };
      return manifest.screenshots.find((s) => s.id === id) ?? null;
    },
    { dir: DATA_DIR, id },
  );

test('a damaged annotation record is kept within its picture and leaves the other screenshot drawn, copied and saved as it is, with its thumbnail made', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.setViewportSize({ width: 1280, height: 800 });
  await installMainPageHost(page, { replies: { 'dialog.save': SAVED_AS } });
  await seedLibrary(page);
  await page.goto('/');

  // The newest, the damaged one, is shown first; the user is told what was mended.
  await expectShown(page, DAMAGED);
  await expect(page.getByRole('alert').filter({ hasText: 'Some annotations of the saved library were damaged' })).toBeVisible();
  await expect(recent(page)).toHaveCount(2);

  await recent(page).nth(1).click();
  await expectShown(page, PLAIN);
  const clipboard = () => page.evaluate(() => (window.__hostCalls ?? []).filter((c) => c.command === 'image.from_bytes').map((c) => Array.from(c.args.bytes as Uint8Array)));
  const before = (await clipboard()).length;
  await toolbar(page).getByRole('button', { name: /^Copy to clipboard/ }).click();
  await expect.poll(async () => (await clipboard()).length).toBe(before + 1);
  await toolbar(page).getByRole('button', { name: /^Save/ }).click();
  await expect.poll(async () => (await hostCalls(page, 'fs.write_file')).filter((a) => a.path === SAVED_AS).length).toBe(1);
  const saved = await page.evaluate((path) => Array.from(window.__hostFiles?.get(path) ?? []), SAVED_AS);
  for (const png of [(await clipboard()).at(-1) ?? [], saved]) {
    // Nothing of the damaged screenshot's annotations, nor anything else, over the plain picture.
    expect(await pixelsOf(page, png, [40, 160, 60, 255])).toEqual({ size: [640, 400], other: 0 });
  }
  await expect.poll(async () => (await savedEntry(page, 'plain'))?.thumbnailDataUrl ?? '').toMatch(/^data:image\/jpeg;base64,/);
  // The damaged record is saved as it is drawn: within reach of its picture.
  const damaged = await savedEntry(page, 'damaged');
  expect(damaged?.annotations.map(({ width, height }) => [width, height])).toEqual([
    [-1200, 900],
    [1600, 1300],
  ]);
  expect(errors).toEqual([]);
});
