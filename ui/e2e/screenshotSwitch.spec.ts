import { expect, test, type Page } from '@playwright/test';
import { DATA_DIR, deliverCapture, expectShown, hostCalls, openMainPage, picture } from './mainPageHost.ts';
import { colourOnPicture, pictureOnPage, stageShot } from './editorCanvas.ts';

// Two captures of different colours: whatever is exported for the first must hold none of the second's pixels.
const FIRST = picture(640, 400, [30, 90, 200, 255]);
const SECOND = picture(800, 500, [40, 160, 60, 255]);
const STROKE = [239, 68, 68, 255];
const SAVED_AS = '/home/ada/Pictures/first.png';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
  strokeWidth: number;
}

const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Editor' });
const recent = (page: Page) => page.getByRole('complementary', { name: 'Capture sidebar' }).getByRole('button', { name: /^Screenshot / });
const stage = (page: Page) => page.getByTestId('editor-stage');
const messages = async (page: Page) => (await hostCalls(page, 'dialog.message')).map((a) => a.message);

/** The library entry of a capture of this size, once it has its file and its first thumbnail. */
const storedEntry = (page: Page, width: number) =>
  page.evaluate(
    ({ dir, w }) => {
      const bytes = window.__hostFiles?.get(`${dir}/library/manifest.json`);
      if (!bytes) return null;
      const manifest = JSON.parse(new TextDecoder().decode(bytes)) as {
        screenshots: { width: number; imageRelativePath?: string; thumbnailDataUrl?: string; annotations?: Box[] }[];
      };
      return manifest.screenshots.find((s) => s.width === w) ?? null;
    },
    { dir: DATA_DIR, w: width },
  );

/** Every picture the page put on the clipboard, in order. */
const clipboardPictures = (page: Page) =>
  page.evaluate(() => (window.__hostCalls ?? []).filter((c) => c.command === 'image.from_bytes').map((c) => Array.from(c.args.bytes as Uint8Array)));

/**
 * Checks an exported PNG against the truth: the first capture's size; every pixel clear of the
 * rectangle's stroke exactly the first capture's colour; the middle of the top stroke exactly the
 * stroke colour; and not one pixel of the second capture's colour anywhere.
 */
async function checkExport(page: Page, png: number[], box: Box) {
  return page.evaluate(
    async ({ bytes, r, first, second }) => {
      const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d')!;
      context.drawImage(bitmap, 0, 0);
      const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const left = Math.min(r.x, r.x + r.width);
      const right = Math.max(r.x, r.x + r.width);
      const top = Math.min(r.y, r.y + r.height);
      const bottom = Math.max(r.y, r.y + r.height);
      // Pixels this close to the outline may carry the stroke's smoothed edge.
      const reach = r.strokeWidth / 2 + 2;
      const nearOutline = (x: number, y: number) => {
        const cx = x + 0.5;
        const cy = y + 0.5;
        const withinX = cx > left - reach && cx < right + reach;
        const withinY = cy > top - reach && cy < bottom + reach;
        return (withinY && (Math.abs(cx - left) < reach || Math.abs(cx - right) < reach)) || (withinX && (Math.abs(cy - top) < reach || Math.abs(cy - bottom) < reach));
      };
      const same = (i: number, c: number[]) => data[i] === c[0] && data[i + 1] === c[1] && data[i + 2] === c[2] && data[i + 3] === c[3];
      let wrongElsewhere = 0;
      let ofSecond = 0;
      for (let y = 0; y < bitmap.height; y += 1) {
        for (let x = 0; x < bitmap.width; x += 1) {
          const i = (y * bitmap.width + x) * 4;
          if (same(i, second)) ofSecond += 1;
          if (!nearOutline(x, y) && !same(i, first)) wrongElsewhere += 1;
        }
      }
      const mid = (Math.round(top) * bitmap.width + Math.round((left + right) / 2)) * 4;
      return { size: [bitmap.width, bitmap.height], wrongElsewhere, ofSecond, strokeMiddle: Array.from(data.slice(mid, mid + 4)) };
    },
    { bytes: png, r: box, first: [30, 90, 200, 255], second: [40, 160, 60, 255] },
  );
}

test('just after switching screenshots, copy and save refuse until the picture is there, and no export ever holds the previous picture', async ({ page }) => {
  const errors = await openMainPage(page, { replies: { 'dialog.save': SAVED_AS } });
  await deliverCapture(page, FIRST);
  await expectShown(page, FIRST);
  await deliverCapture(page, SECOND);
  await expectShown(page, SECOND);
  // The first capture is in the library with its file and thumbnail, so opening it again reads that file.
  await expect.poll(async () => Boolean((await storedEntry(page, 640))?.thumbnailDataUrl)).toBe(true);
  await expect(recent(page)).toHaveCount(2);

  // Its file reads slowly: the switch happens while the second capture's picture is still at hand.
  await page.evaluate(() => window.__holdReads?.('/library/images/'));
  await recent(page).nth(1).click();
  await expect(page.getByRole('region', { name: 'Workspace' }).getByRole('status')).toContainText('640 × 400');
  await expect(stage(page)).toHaveAttribute('data-picture-width', '0');

  // A rectangle drawn meanwhile, across the middle of the canvas, which the picture will cover.
  await toolbar(page).getByRole('button', { name: 'Rectangle (R)' }).click();
  const area = await stage(page).boundingBox();
  if (!area) throw new Error('no stage');
  const cx = area.x + area.width / 2;
  const cy = area.y + area.height / 2;
  await page.mouse.move(cx - 60, cy - 40);
  await page.mouse.down();
  await page.mouse.move(cx, cy, { steps: 4 });
  await page.mouse.move(cx + 60, cy + 40, { steps: 4 });
  await page.mouse.up();
  await expect.poll(async () => (await storedEntry(page, 640))?.annotations?.length).toBe(1);

  const clipboardBefore = (await clipboardPictures(page)).length;
  await toolbar(page).getByRole('button', { name: /^Copy to clipboard/ }).click();
  await expect.poll(() => messages(page)).toEqual(['Failed to copy screenshot: Screenshot image is not ready yet.']);
  await toolbar(page).getByRole('button', { name: /^Save/ }).click();
  await expect.poll(() => messages(page)).toEqual([
    'Failed to copy screenshot: Screenshot image is not ready yet.',
    'Failed to save screenshot: Screenshot image is not ready yet.',
  ]);
  expect(await hostCalls(page, 'dialog.save')).toEqual([]);
  expect((await clipboardPictures(page)).length).toBe(clipboardBefore);

  // The picture arrives: the rectangle drawn meanwhile reaches the clipboard, and copy and save work.
  await page.evaluate(() => window.__releaseReads?.());
  await expectShown(page, FIRST);
  await expect.poll(async () => (await clipboardPictures(page)).length).toBe(clipboardBefore + 1);
  await toolbar(page).getByRole('button', { name: /^Copy to clipboard/ }).click();
  await expect.poll(async () => (await clipboardPictures(page)).length).toBe(clipboardBefore + 2);
  await toolbar(page).getByRole('button', { name: /^Save/ }).click();
  await expect.poll(async () => (await hostCalls(page, 'fs.write_file')).filter((a) => a.path === SAVED_AS).length).toBe(1);
  expect(await messages(page)).toHaveLength(2);

  const [box] = (await storedEntry(page, 640))?.annotations ?? [];
  if (!box) throw new Error('the rectangle is not stored');
  const saved = await page.evaluate((path) => Array.from(window.__hostFiles?.get(path) ?? []), SAVED_AS);
  const exports = [...(await clipboardPictures(page)).slice(clipboardBefore), saved];
  for (const [i, png] of exports.entries()) {
    expect(await checkExport(page, png, box), `export ${i}`).toEqual({ size: [640, 400], wrongElsewhere: 0, ofSecond: 0, strokeMiddle: STROKE });
  }
  expect(errors).toEqual([
    expect.stringMatching(/^Copy failed: .*Screenshot image is not ready yet\./),
    expect.stringMatching(/^Failed to save file: .*Screenshot image is not ready yet\./),
  ]);
});

test('twelve quick switches between two Recent cards end on the last one clicked, its picture decoded by a worker', async ({ page }) => {
  // Counts the pictures handed to workers to decode.
  await page.addInitScript({
    content: `{
      const Original = window.Worker;
      window.__workerPosts = 0;
      window.Worker = class extends Original {
        postMessage(...args) { window.__workerPosts += 1; return super.postMessage(...args); }
      };
    }`,
  });
  const errors = await openMainPage(page);
  await deliverCapture(page, FIRST);
  await expectShown(page, FIRST);
  await deliverCapture(page, SECOND);
  await expectShown(page, SECOND);
  // Both in the library with their files and thumbnails, so each switch reads a file and decodes it.
  await expect.poll(async () => Boolean((await storedEntry(page, 640))?.thumbnailDataUrl) && Boolean((await storedEntry(page, 800))?.thumbnailDataUrl)).toBe(true);
  await expect(recent(page)).toHaveCount(2);
  const postsBefore = await page.evaluate(() => (window as unknown as { __workerPosts: number }).__workerPosts);

  // Newest first: the last of the twelve clicks is on the first capture's card.
  for (let k = 0; k < 12; k += 1) await recent(page).nth(k % 2).click({ noWaitAfter: true });
  await expectShown(page, FIRST);
  const shown = await pictureOnPage(page, FIRST.width);
  expect(colourOnPicture(await stageShot(page), shown, { x: 320, y: 200 })).toEqual([30, 90, 200, 255]);
  expect(await page.evaluate(() => (window as unknown as { __workerPosts: number }).__workerPosts)).toBeGreaterThan(postsBefore);
  expect(errors).toEqual([]);
});
