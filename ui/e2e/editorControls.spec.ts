import { expect, test, type Page } from '@playwright/test';
import { DATA_DIR, deliverCapture, expectShown, openMainPage, picture } from './mainPageHost.ts';

const SHOT = picture(800, 500, [40, 120, 200, 255]);
const SHOT_RGB = [40, 120, 200];

interface StoredAnnotation {
  type: string;
  x: number;
  y: number;
  width?: number;
  height?: number;
  strokeColor?: string;
  strokeWidth?: number;
  dash?: number[];
  text?: string;
  fontSize?: number;
}

/** The annotations the library manifest holds for its first screenshot. */
async function storedAnnotations(page: Page): Promise<StoredAnnotation[]> {
  return page.evaluate((dir) => {
    const bytes = window.__hostFiles?.get(`${dir}/library/manifest.json`);
    if (!bytes) return [];
    const manifest = JSON.parse(new TextDecoder().decode(bytes)) as { screenshots: { annotations?: StoredAnnotation[] }[] };
    return manifest.screenshots[0]?.annotations ?? [];
  }, DATA_DIR);
}

async function openCapture(page: Page) {
  const errors = await openMainPage(page);
  await deliverCapture(page, SHOT);
  await expectShown(page, SHOT);
  return errors;
}

/** Drags across the middle of the canvas, which the fitted picture covers. */
async function dragOnPicture(page: Page, from: [number, number], to: [number, number]) {
  const box = await page.getByTestId('editor-stage').boundingBox();
  if (!box) throw new Error('no stage');
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  await page.mouse.move(cx + from[0], cy + from[1]);
  await page.mouse.down();
  await page.mouse.move(cx + (from[0] + to[0]) / 2, cy + (from[1] + to[1]) / 2, { steps: 4 });
  await page.mouse.move(cx + to[0], cy + to[1], { steps: 4 });
  await page.mouse.up();
}

const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Editor' });

test('the toolbar sets the colour, width, line style and type size of the next annotation', async ({ page }) => {
  const errors = await openCapture(page);
  await toolbar(page).getByRole('button', { name: 'Rectangle (R)' }).click();
  await toolbar(page).getByTitle('Color', { exact: true }).click();
  await page.locator('#toolbar-color-input').fill('00ff00');
  await page.keyboard.press('Escape');
  await toolbar(page).getByTitle('Stroke settings').click();
  await toolbar(page).getByRole('button', { name: '8px' }).click();
  await toolbar(page).getByRole('button', { name: /Dashed/ }).click();
  await dragOnPicture(page, [-80, -50], [80, 50]);
  await expect.poll(() => storedAnnotations(page)).toHaveLength(1);
  expect((await storedAnnotations(page))[0]).toMatchObject({ type: 'rectangle', strokeColor: '#00ff00', strokeWidth: 8, dash: [10, 5] });

  await toolbar(page).getByRole('button', { name: 'Text (T)' }).click();
  await toolbar(page).getByTitle('Type size').click();
  await toolbar(page).getByTitle('32 px').click();
  await dragOnPicture(page, [-100, -150], [-100, -150]);
  const form = page.getByRole('form', { name: 'Text' });
  await expect(form.getByRole('combobox', { name: 'Font size' })).toHaveValue('32');
  await form.getByPlaceholder('Text').fill('Big');
  await form.getByTitle('Apply text').click();
  await expect.poll(async () => (await storedAnnotations(page)).find((a) => a.type === 'text')).toMatchObject({ text: 'Big', fontSize: 32, strokeColor: '#00ff00' });
  expect(errors).toEqual([]);
});

test('the text form creates a speech bubble and edits it', async ({ page }) => {
  const errors = await openCapture(page);
  await toolbar(page).getByRole('button', { name: 'Speech Bubble (S)' }).click();
  await dragOnPicture(page, [-120, -80], [60, 0]);
  const form = page.getByRole('form', { name: 'Text' });
  const field = form.getByPlaceholder('Text');
  await expect(field).toBeFocused();
  // An empty text applies nothing and leaves the form open.
  await form.getByTitle('Apply text').click();
  await expect(form).toBeVisible();
  await field.fill('  Hello  \n');
  await field.press('Control+Enter');
  await expect(form).toBeHidden();
  await expect.poll(() => storedAnnotations(page)).toEqual([expect.objectContaining({ type: 'speech', text: '  Hello' })]);

  await toolbar(page).getByRole('button', { name: 'Select (V)' }).click();
  const box = await page.getByTestId('editor-stage').boundingBox();
  await page.mouse.dblclick(box!.x + box!.width / 2 - 30, box!.y + box!.height / 2 - 40);
  await expect(field).toHaveValue('  Hello');
  await field.fill('Changed');
  await form.getByRole('button', { name: 'Italic' }).click();
  await field.press('Meta+Enter');
  await expect.poll(() => storedAnnotations(page)).toEqual([expect.objectContaining({ type: 'speech', text: 'Changed', fontStyle: 'bold italic' })]);
  expect(errors).toEqual([]);
});

test('saved colours are added, kept, reused and removed', async ({ page }) => {
  await openCapture(page);
  const panel = page.getByRole('dialog', { name: 'Color' });
  await toolbar(page).getByTitle('Color', { exact: true }).click();
  await expect(panel.getByText('Save colors you use often and they will show up here.')).toBeVisible();
  await page.locator('#toolbar-color-input').fill('123abc');
  await panel.getByTitle('Save current color').click();
  await page.locator('#toolbar-color-input').fill('ABCDEF');
  await panel.getByTitle('Save current color').click();
  await expect(panel.getByTitle('Color already saved')).toBeDisabled();
  expect(await page.evaluate(() => localStorage.getItem('tarn-screenshot-color-presets'))).toBe('["#abcdef","#123abc"]');

  await page.reload();
  await deliverCapture(page, SHOT);
  await toolbar(page).getByRole('button', { name: 'Arrow (A)' }).click();
  await toolbar(page).getByTitle('Color', { exact: true }).click();
  await panel.getByTitle('#123ABC', { exact: true }).click();
  // The open colour button has no hover title, which would cover the panel.
  await expect(toolbar(page).getByRole('button', { name: '#123ABC', expanded: true })).toBeVisible();
  await panel.getByTitle('#ABCDEF', { exact: true }).hover();
  await panel.getByTitle('Remove #ABCDEF').click();
  await expect(panel.getByTitle('#ABCDEF', { exact: true })).toHaveCount(0);
  expect(await page.evaluate(() => localStorage.getItem('tarn-screenshot-color-presets'))).toBe('["#123abc"]');
});

/** Zooms about the canvas's middle by Ctrl+wheel turns that multiply the zoom by `factor`. */
async function zoomBy(page: Page, factor: number) {
  const box = await page.getByTestId('editor-stage').boundingBox();
  const total = -Math.log(factor) / 0.0025;
  const turns = Math.ceil(Math.abs(total) / 100);
  for (let i = 0; i < turns; i += 1) {
    await page.evaluate(
      ({ deltaY, x, y }) => window.dispatchEvent(new WheelEvent('wheel', { deltaY, ctrlKey: true, clientX: x, clientY: y, cancelable: true, bubbles: true })),
      { deltaY: total / turns, x: box!.x + box!.width / 2, y: box!.y + box!.height / 2 },
    );
  }
}

test('a download has the capture\'s pixel size with the annotation drawn at it, at 25, 100 and 400 % zoom', async ({ page }) => {
  const errors = await openCapture(page);
  await toolbar(page).getByRole('button', { name: 'Rectangle (R)' }).click();
  await dragOnPicture(page, [-60, -40], [60, 40]);
  await expect.poll(() => storedAnnotations(page)).toHaveLength(1);
  const [rect] = await storedAnnotations(page);
  const zoomShown = page.getByTitle('Current zoom');

  for (const [zoom, shown] of [
    [0.25, '25%'],
    [1, '100%'],
    [4, '400%'],
  ] as const) {
    await page.getByTitle('Actual size').click();
    await expect(zoomShown).toHaveText('100%');
    if (zoom !== 1) await zoomBy(page, zoom);
    await expect(zoomShown).toHaveText(shown);
    const before = await page.evaluate(() => window.__hostCalls?.filter((c) => c.command === 'fs.write_file' && !String(c.args.path).includes('library')).length ?? 0);
    await toolbar(page).getByRole('button', { name: 'Download' }).click();
    await expect.poll(() => page.evaluate(() => window.__hostCalls?.filter((c) => c.command === 'fs.write_file' && !String(c.args.path).includes('library')).length ?? 0)).toBe(before + 1);
    const result = await page.evaluate(
      async ({ at, r }) => {
        const call = (window.__hostCalls ?? []).filter((c) => c.command === 'fs.write_file' && !String(c.args.path).includes('library'))[at]!;
        const bytes = call.args.data as Uint8Array;
        const bitmap = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d')!;
        context.drawImage(bitmap, 0, 0);
        const pixel = (x: number, y: number) => Array.from(context.getImageData(x, y, 1, 1).data);
        return {
          path: String(call.args.path),
          width: bitmap.width,
          height: bitmap.height,
          // The middle of the top edge's stroke, and the picture well inside the rectangle.
          stroke: pixel(Math.round(r.x + (r.width ?? 0) / 2), Math.round(r.y)),
          inside: pixel(Math.round(r.x + (r.width ?? 0) / 2), Math.round(r.y + (r.height ?? 0) / 2)),
          corner: pixel(0, 0),
        };
      },
      { at: before, r: rect! },
    );
    expect(result, `at ${shown}`).toMatchObject({
      width: 800,
      height: 500,
      stroke: [239, 68, 68, 255],
      inside: [...SHOT_RGB, 255],
      corner: [...SHOT_RGB, 255],
    });
  }
  // Each download is named as Save As names a file, and none replaced the one before.
  const paths = await page.evaluate(() => (window.__hostCalls ?? []).filter((c) => c.command === 'fs.write_file' && !String(c.args.path).includes('library')).map((c) => String(c.args.path)));
  expect(new Set(paths).size).toBe(3);
  for (const path of paths) expect(path).toMatch(/\/tarnscreenshot_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.png$/);
  expect(errors).toEqual([]);
});

// A box drawn narrower than its word: the word stays whole on one line, as the download shows it.
test('a text box drawn narrower than its word keeps the whole word in the download', async ({ page }) => {
  const errors = await openCapture(page);
  await page.keyboard.press('x');
  await dragOnPicture(page, [-35, -22], [35, 22]);
  const form = page.getByRole('form', { name: 'Text' });
  await form.getByRole('textbox').pressSequentially('callout');
  await form.getByRole('textbox').press('Control+Enter');
  await expect.poll(() => storedAnnotations(page)).toHaveLength(1);
  const [box] = await storedAnnotations(page);
  await page.keyboard.press('v');
  await page.mouse.click(5, 5);
  const before = await page.evaluate(() => window.__hostCalls?.filter((c) => c.command === 'fs.write_file' && !String(c.args.path).includes('library')).length ?? 0);
  await toolbar(page).getByRole('button', { name: 'Download' }).click();
  await expect.poll(() => page.evaluate(() => window.__hostCalls?.filter((c) => c.command === 'fs.write_file' && !String(c.args.path).includes('library')).length ?? 0)).toBe(before + 1);
  const seen = await page.evaluate(
    async ({ at, b, rgb }) => {
      const call = (window.__hostCalls ?? []).filter((c) => c.command === 'fs.write_file' && !String(c.args.path).includes('library'))[at]!;
      const bitmap = await createImageBitmap(new Blob([call.args.data as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d')!;
      context.drawImage(bitmap, 0, 0);
      // Inside the frame, every pixel that is not the picture's is the text's.
      const [left, top, width, height] = [Math.ceil(b.x) + 3, Math.ceil(b.y) + 3, Math.floor(b.width ?? 0) - 6, Math.floor(b.height ?? 0) - 6];
      const data = context.getImageData(left, top, width, height).data;
      let [minX, maxX, minY, maxY] = [Infinity, -Infinity, Infinity, -Infinity];
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const i = (y * width + x) * 4;
          if (data[i] === rgb[0] && data[i + 1] === rgb[1] && data[i + 2] === rgb[2]) continue;
          [minX, maxX, minY, maxY] = [Math.min(minX, x), Math.max(maxX, x), Math.min(minY, y), Math.max(maxY, y)];
        }
      }
      const measure = context;
      measure.font = `bold ${b.fontSize}px Inter, sans-serif`;
      const word = measure.measureText('callout');
      return { inkWidth: maxX - minX + 1, inkHeight: maxY - minY + 1, wordInk: word.actualBoundingBoxLeft + word.actualBoundingBoxRight, picture: [bitmap.width, bitmap.height] };
    },
    { at: before, b: box!, rgb: SHOT_RGB },
  );
  expect(seen.picture).toEqual([800, 500]);
  // Antialiasing may add or take a column at each end; a lost letter takes several.
  expect(Math.abs(seen.inkWidth - seen.wordInk), JSON.stringify(seen)).toBeLessThanOrEqual(2);
  // One line of type, not the word broken over two.
  expect(seen.inkHeight, JSON.stringify(seen)).toBeLessThan((box!.fontSize ?? 20) * 1.2);
  expect(errors).toEqual([]);
});

// Save As says where the file went, as Download does; the notice's Dismiss is nowhere near the
// place the toolbar's Delete comes up to once the notice is gone.
test('Save As and Download tell where the file went, and Dismiss is clear of Delete', async ({ page }) => {
  const errors = await openMainPage(page, { replies: { 'dialog.save': '/home/u/Pictures/mine' } });
  await deliverCapture(page, SHOT);
  await expectShown(page, SHOT);
  const notice = page.getByRole('status').filter({ hasText: /^Dismiss/ });
  await page.keyboard.press('Control+s');
  await expect(notice).toHaveText('DismissSaved to /home/u/Pictures/mine.png');
  await notice.getByRole('button', { name: 'Dismiss' }).click();
  await expect(notice).toHaveCount(0);

  await toolbar(page).getByRole('button', { name: 'Download' }).click();
  await expect(notice).toHaveText(/^DismissDownloaded to .*\/tarnscreenshot_[\d_-]+\.png$/);
  const dismiss = await notice.getByRole('button', { name: 'Dismiss' }).boundingBox();
  await notice.getByRole('button', { name: 'Dismiss' }).click();
  await expect(notice).toHaveCount(0);
  const del = await toolbar(page).getByRole('button', { name: 'Delete' }).boundingBox();
  const apart = (a: NonNullable<typeof dismiss>, b: NonNullable<typeof del>) => a.x + a.width + 40 < b.x || b.x + b.width + 40 < a.x;
  expect(apart(dismiss!, del!), JSON.stringify({ dismiss, del })).toBe(true);
  expect(errors).toEqual([]);
});
