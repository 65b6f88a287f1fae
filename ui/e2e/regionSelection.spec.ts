import { expect, test, type Page } from '@playwright/test';
import { DATA_DIR } from './mainPageHost.ts';
import { calls, emitted, MONITORS, openPages, overlayHost, ready } from './overlayPages.ts';
import { decodePng, noisyPngBase64 } from './pngFixture.ts';

/** A stored PNG's size and how many of its pixels are exactly the frozen screen's blue or the arrow's red. */
const colours = (page: Page, path: string) =>
  page.evaluate(async (file) => {
    const bytes = window.__hostFiles?.get(file);
    const bitmap = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context?.drawImage(bitmap, 0, 0);
    const data = context?.getImageData(0, 0, bitmap.width, bitmap.height).data ?? new Uint8ClampedArray();
    let frozen = 0;
    let arrow = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
      if (r === 30 && g === 90 && b === 200 && a === 255) frozen++;
      if (r === 0xef && g === 0x44 && b === 0x44 && a === 255) arrow++;
    }
    return { size: [bitmap.width, bitmap.height], frozen, arrow };
  }, path);

const selectionBox = async (page: Page) => {
  const box = page.getByTestId('overlay-selection');
  return { rect: await box.boundingBox(), label: await box.textContent() };
};

/**
 * Makes the overlay's back end answer "get_overlay_region_pixels" with pixels that each tell their
 * screen place apart; with `hold`, the answer waits for `window.answerPixels()`; with `nothing`,
 * it has no pixels to give.
 */
const answerPixelsByPlace = (page: Page, hold = false, nothing = false) =>
  page.evaluate(([holding, none]) => {
    const host = window.__TARN__ as { invoke(command: string, args?: object): Promise<unknown> };
    const invoke = host.invoke.bind(host);
    const held = window as unknown as { answerPixels?: () => void };
    host.invoke = (command, args = {}) => {
      if (command !== 'get_overlay_region_pixels') return invoke(command, args);
      void invoke(command, args);
      const { x, y, width, height } = args as { x: number; y: number; width: number; height: number };
      const rgba = new Uint8Array(width * height * 4);
      for (let row = 0; row < height; row++) {
        for (let column = 0; column < width; column++) {
          const [px, py, at] = [x + column, y + row, (row * width + column) * 4];
          rgba.set([px & 255, py & 255, (px * 3 + py) & 255, 255], at);
        }
      }
      const answer = none ? null : { x, y, width, height, rgba };
      if (!holding) return Promise.resolve(answer);
      return new Promise((resolve) => {
        held.answerPixels = () => resolve(answer);
      });
    };
  }, [hold, nothing] as const);

/** Puts the whole frozen picture, 1280 × 720, its pixels telling their place apart as above, in the host's file at `path`. */
const framePictureByPlace = (page: Page, path: string) =>
  page.evaluate(async (file) => {
    const [width, height] = [1280, 720];
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let py = 0; py < height; py++) {
      for (let px = 0; px < width; px++) rgba.set([px & 255, py & 255, (px * 3 + py) & 255, 255], (py * width + px) * 4);
    }
    const canvas = new OffscreenCanvas(width, height);
    canvas.getContext('2d')?.putImageData(new ImageData(rgba, width, height), 0, 0);
    const blob = await canvas.convertToBlob({ type: 'image/png' });
    window.__hostFiles?.set(file, new Uint8Array(await blob.arrayBuffer()));
  }, path);

/** The overlay of the first monitor whose window draws the frozen picture that `file` also holds. */
const nativeOverlay = (file: string) =>
  overlayHost(MONITORS[0]!, {
    close_overlay_windows: null,
    get_overlay_screenshot: { imagePath: file, width: 1280, height: 720, offsetX: 0, offsetY: 0, nativeBackground: true },
  });

async function selectRegion(page: Page, from: [number, number], to: [number, number]) {
  await page.mouse.move(...from);
  await page.mouse.down();
  await page.mouse.move(...to, { steps: 8 });
  await page.mouse.up();
}

/** The last clipboard picture's size, and how many of its pixels differ from those placed at (left, top). */
const clipboardMismatches = (page: Page, left: number, top: number) =>
  page.evaluate(
    async ({ x, y }) => {
      const writes = (window.__hostCalls ?? []).filter((c) => c.command === 'image.from_bytes');
      const bytes = writes[writes.length - 1]?.args.bytes as Uint8Array<ArrayBuffer>;
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      context?.drawImage(bitmap, 0, 0);
      const data = context?.getImageData(0, 0, bitmap.width, bitmap.height).data ?? new Uint8ClampedArray();
      let mismatches = 0;
      for (let row = 0; row < bitmap.height; row++) {
        for (let column = 0; column < bitmap.width; column++) {
          const [px, py, at] = [x + column, y + row, (row * bitmap.width + column) * 4];
          const want = [px & 255, py & 255, (px * 3 + py) & 255, 255];
          if (want.some((value, i) => data[at + i] !== value)) mismatches++;
        }
      }
      return { size: [bitmap.width, bitmap.height], mismatches };
    },
    { x: left, y: top },
  );

test('a drag on one overlay is drawn on both overlays of two monitors and goes to the back end', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, MONITORS.map((m) => overlayHost(m)));
  const [left, right] = pages as [Page, Page];
  for (const page of pages) await ready(page);

  await left.mouse.move(1000, 200);
  await left.mouse.down();
  // Past the left overlay's right edge: the pointer is over the right monitor now.
  await left.mouse.move(1200, 300, { steps: 4 });
  await left.mouse.move(1500, 400, { steps: 4 });
  await expect(left.getByTestId('overlay-selection')).toBeVisible();
  await expect(right.getByTestId('overlay-selection')).toBeVisible();
  expect(await selectionBox(left)).toEqual({ rect: { x: 1000, y: 200, width: 280, height: 200 }, label: '280 x 200' });
  expect(await selectionBox(right)).toEqual({ rect: { x: 0, y: 200, width: 220, height: 200 }, label: '220 x 200' });
  // Neither shows its instruction while the drag runs.
  for (const page of pages) await expect(page.getByRole('status')).toHaveCount(0);

  await left.mouse.up();
  await expect.poll(() => calls(left, 'capture_region_to_app')).toEqual([{ x: 1000, y: 200, width: 500, height: 200, copyToCb: true }]);
  expect(await emitted(left, 'overlay-drag-end')).toEqual([{}]);
  // The drag end reached the other overlay too: its part is gone.
  await expect(right.getByTestId('overlay-selection')).toHaveCount(0);
  expect(await calls(right, 'capture_region_to_app')).toEqual([]);
  expect(errors).toEqual([]);
});

test('a click without movement goes to the snap step and opens the snapped window in the quick editor', async ({ browser }) => {
  const window = { id: 7, title: 'Notes', x: 100, y: 80, width: 400, height: 300 };
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!, { get_window_at_point: window })]);
  const [page] = pages as [Page];
  await ready(page);

  await page.mouse.click(300, 200);
  await expect.poll(() => calls(page, 'get_window_at_point')).toEqual([{ x: 300, y: 200 }]);
  await expect(page.getByRole('toolbar', { name: 'Quick edit' })).toBeVisible();
  expect(await page.getByTestId('region-frame').boundingBox()).toEqual({ x: 100, y: 80, width: 400, height: 300 });
  expect(await calls(page, 'capture_region_to_app')).toEqual([]);
  expect(errors).toEqual([]);
});

test('the quick editor draws an arrow, moves its frame, and Copy hands the region and the arrow to the main page', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!, { close_overlay_windows: null }), { label: 'main' }]);
  const [overlay, main] = pages as [Page, Page];
  await ready(overlay);
  await expect(main.getByRole('region', { name: 'Workspace' }).getByRole('status')).toContainText('Ready');
  await expect.poll(async () => (await calls(main, 'event.listen')).map((a) => a.event)).toContain('native-screenshot-captured');

  await overlay.mouse.move(200, 150);
  await overlay.mouse.down();
  await overlay.mouse.move(400, 300, { steps: 5 });
  await overlay.mouse.move(600, 450, { steps: 5 });
  await overlay.mouse.up();
  const toolbar = overlay.getByRole('toolbar', { name: 'Quick edit' });
  await expect(toolbar).toBeVisible();
  expect(await overlay.getByTestId('quick-editor-stage').boundingBox()).toEqual({ x: 200, y: 150, width: 400, height: 300 });
  await expect(toolbar.getByRole('button', { name: 'Arrow (A)' })).toHaveAttribute('aria-pressed', 'true');
  const copy = toolbar.getByRole('button', { name: 'Copy (Ctrl+C)' });
  await expect(copy).toBeEnabled();

  // An arrow from region point (50, 40) to (250, 190).
  await overlay.mouse.move(250, 190);
  await overlay.mouse.down();
  await overlay.mouse.move(350, 260, { steps: 4 });
  await overlay.mouse.move(450, 340, { steps: 4 });
  await overlay.mouse.up();
  await expect(toolbar.getByRole('button', { name: 'Undo' })).toBeEnabled();
  // The clipboard follows the drawing by itself.
  await expect.poll(async () => (await calls(overlay, 'clipboard.write_image')).length).toBe(1);

  // The frame moved 30 to the right by its top strip: the arrow stays on its screen pixels.
  await overlay.mouse.move(300, 148);
  await overlay.mouse.down();
  await overlay.mouse.move(315, 148, { steps: 3 });
  await overlay.mouse.move(330, 148, { steps: 3 });
  await overlay.mouse.up();
  await expect.poll(() => overlay.getByTestId('quick-editor-stage').boundingBox()).toEqual({ x: 230, y: 150, width: 400, height: 300 });
  await expect.poll(async () => (await calls(overlay, 'clipboard.write_image')).length).toBeGreaterThanOrEqual(2);
  const clipboardWrites = (await calls(overlay, 'clipboard.write_image')).length;

  await copy.click();
  await expect.poll(() => emitted(overlay, 'region-cancelled')).toEqual([{ restoreMainWindow: false }]);
  const [payload] = (await emitted(overlay, 'native-screenshot-captured')) as Record<string, unknown>[];
  expect(Object.keys(payload ?? {})).toEqual(['data', 'width', 'height', 'annotations', 'annotationCoordinateSpace', 'skipInitialClipboardCopy', 'suppressMainWindowRestore', 'intake', 'thumbnailDataUrl']);
  expect(payload).toMatchObject({
    width: 400,
    height: 300,
    annotationCoordinateSpace: 'image-local',
    skipInitialClipboardCopy: true,
    suppressMainWindowRestore: true,
    annotations: [{ type: 'arrow', x: 20, y: 40, points: [20, 40, 220, 190], strokeColor: '#ef4444', strokeWidth: 4 }],
  });
  expect(String(payload?.data)).toMatch(/^data:image\/png;base64,/);
  // Its first thumbnail, the arrow drawn, so the entry never waits for one.
  expect(String(payload?.thumbnailDataUrl)).toMatch(/^data:image\/(jpeg|png);base64,/);
  // Copy writes the clipboard itself, live copies aside.
  expect((await calls(overlay, 'clipboard.write_image')).length).toBeGreaterThan(clipboardWrites);
  await expect.poll(async () => (await calls(overlay, 'close_overlay_windows')).length).toBe(1);

  // The main page keeps it in the library with its arrow, leaves the clipboard and stays hidden.
  const manifest = () =>
    main.evaluate((dir) => {
      const bytes = window.__hostFiles?.get(`${dir}/library/manifest.json`);
      return bytes ? (JSON.parse(new TextDecoder().decode(bytes)) as { screenshots: { width: number; height: number; annotations: unknown[]; imageRelativePath: string }[] }) : null;
    }, DATA_DIR);
  await expect.poll(async () => (await manifest())?.screenshots.length).toBe(1);
  const [entry] = (await manifest())?.screenshots ?? [];
  expect(entry).toMatchObject({ width: 400, height: 300, annotations: [{ type: 'arrow', points: [20, 40, 220, 190] }] });
  // The library's picture is the frozen screen alone; the clipboard's has the arrow drawn on it.
  expect(await colours(main, `${DATA_DIR}/${entry?.imageRelativePath}`)).toEqual({ size: [400, 300], frozen: 400 * 300, arrow: 0 });
  const clipboard = await overlay.evaluate(() => {
    const writes = (window.__hostCalls ?? []).filter((c) => c.command === 'image.from_bytes');
    const last = writes[writes.length - 1]?.args.bytes as Uint8Array;
    window.__hostFiles?.set('clipboard.png', last);
    return 'clipboard.png';
  });
  const onClipboard = await colours(overlay, clipboard);
  expect(onClipboard.size).toEqual([400, 300]);
  expect(onClipboard.arrow).toBeGreaterThan(200);
  expect(onClipboard.frozen + onClipboard.arrow).toBeLessThan(400 * 300);
  expect(await calls(main, 'clipboard.write_image')).toEqual([]);
  expect(await calls(main, 'window.show')).toEqual([]);
  expect(errors).toEqual([]);
});

test('Escape in the text form closes the form only; the next Escape ends the selection', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!, { close_overlay_windows: null })]);
  const [page] = pages as [Page];
  await ready(page);
  await page.mouse.move(200, 150);
  await page.mouse.down();
  await page.mouse.move(600, 450, { steps: 8 });
  await page.mouse.up();
  const toolbar = page.getByRole('toolbar', { name: 'Quick edit' });
  await toolbar.getByRole('button', { name: 'Text (T)' }).click();
  await page.mouse.click(300, 250);
  const field = page.getByPlaceholder('Text');
  await expect(field).toBeFocused();
  await field.pressSequentially('Hello');

  await page.keyboard.press('Escape');
  await expect(field).toHaveCount(0);
  await expect(toolbar).toBeVisible();
  expect(await emitted(page, 'region-cancelled')).toEqual([]);
  expect(await calls(page, 'close_overlay_windows')).toEqual([]);

  // The save menu takes Escape first as well.
  await toolbar.getByRole('button', { name: 'Save options' }).click();
  await expect(page.getByRole('menuitem', { name: 'Save As…' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu', { name: 'Save options' })).toHaveCount(0);
  await expect(toolbar.getByRole('button', { name: 'Save options' })).toBeFocused();
  expect(await emitted(page, 'region-cancelled')).toEqual([]);

  await page.keyboard.press('Escape');
  await expect.poll(() => emitted(page, 'region-cancelled')).toEqual([{}]);
  expect(await emitted(page, 'overlay-drag-end')).toEqual([{}]);
  expect(errors).toEqual([]);
});

test('the text form keeps what was typed while the frame moves, and the next keys add to it', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!)]);
  const [page] = pages as [Page];
  await ready(page);
  await page.mouse.move(200, 150);
  await page.mouse.down();
  await page.mouse.move(600, 450, { steps: 8 });
  await page.mouse.up();
  const toolbar = page.getByRole('toolbar', { name: 'Quick edit' });
  await toolbar.getByRole('button', { name: 'Text (T)' }).click();
  await page.mouse.click(300, 250);
  const field = page.getByPlaceholder('Text');
  await expect(field).toBeFocused();
  await field.pressSequentially('Hello');

  // The frame moved 30 to the right by its top strip, left of the form, while the form is open.
  await page.mouse.move(250, 148);
  await page.mouse.down();
  await page.mouse.move(265, 148, { steps: 3 });
  await page.mouse.move(280, 148, { steps: 3 });
  await page.mouse.up();
  await expect.poll(() => page.getByTestId('quick-editor-stage').boundingBox()).toEqual({ x: 230, y: 150, width: 400, height: 300 });
  await expect(field).toBeFocused();
  await page.keyboard.type(' world');
  await expect(field).toHaveValue('Hello world');
  expect(errors).toEqual([]);
});

test('while the text form is open every key goes to it, also keys typed fast where the field has no focus', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!)]);
  const [page] = pages as [Page];
  await ready(page);
  await page.mouse.move(200, 150);
  await page.mouse.down();
  await page.mouse.move(600, 450, { steps: 8 });
  await page.mouse.up();
  const toolbar = page.getByRole('toolbar', { name: 'Quick edit' });
  const textTool = toolbar.getByRole('button', { name: 'Text (T)' });
  await textTool.click();
  await page.mouse.click(300, 250);
  const field = page.getByPlaceholder('Text');
  await expect(field).toBeFocused();
  await field.pressSequentially('Hello ');

  // The field loses the focus while the user types on, fast: the page gets the keys.
  const words = 'a rectangle, an ellipse and a line';
  await field.evaluate((element) => (element as HTMLTextAreaElement).blur());
  await page.keyboard.type(words, { delay: 8 });
  await expect(field).toHaveValue(`Hello ${words}`);
  await expect(textTool).toHaveAttribute('aria-pressed', 'true');

  // A key on one of the form's own buttons is the form's too: it picks no tool.
  await page.getByRole('form', { name: 'Text' }).getByRole('button', { name: 'Bold' }).focus();
  await page.keyboard.type('r');
  await expect(field).toHaveValue(`Hello ${words}`);
  await expect(textTool).toHaveAttribute('aria-pressed', 'true');
  expect(errors).toEqual([]);
});

test('the save button\'s arrow opens the save menu, and nothing is drawn over it', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!)]);
  const [page] = pages as [Page];
  await ready(page);
  await page.mouse.move(200, 150);
  await page.mouse.down();
  await page.mouse.move(600, 450, { steps: 8 });
  await page.mouse.up();
  const toolbar = page.getByRole('toolbar', { name: 'Quick edit' });
  const arrow = toolbar.getByRole('button', { name: 'Save options' });
  await expect(arrow).toBeEnabled();
  // The hover help is the page's own: a tip of the window system's would lie over the menu.
  await expect(toolbar.locator('[title="Save to Downloads (Ctrl+S)"]')).toHaveCount(0);
  await arrow.hover();
  await expect(page.getByRole('tooltip')).toHaveText('Save to Downloads (Ctrl+S)');

  await arrow.click();
  const item = page.getByRole('menuitem', { name: 'Save As…' });
  await expect(item).toBeVisible();
  await expect(arrow).toHaveAttribute('aria-expanded', 'true');
  await expect(page.getByRole('tooltip')).toHaveCount(0);
  // A press on the item's middle reaches the item.
  expect(
    await item.evaluate((element) => {
      const box = element.getBoundingClientRect();
      return element.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
    }),
  ).toBe(true);
  // A second press on the arrow closes it again.
  await arrow.click();
  await expect(page.getByRole('menu', { name: 'Save options' })).toHaveCount(0);
  expect(errors).toEqual([]);
});

test('a dismissed Save As keeps the editor open; Ctrl+S saves to Downloads and hands the picture off', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!, { close_overlay_windows: null, 'dialog.save': null })]);
  const [page] = pages as [Page];
  await ready(page);
  await page.mouse.move(100, 100);
  await page.mouse.down();
  await page.mouse.move(301, 251, { steps: 8 });
  await page.mouse.up();
  const toolbar = page.getByRole('toolbar', { name: 'Quick edit' });
  const saveToDownloads = toolbar.getByRole('button', { name: 'Save to Downloads (Ctrl+S)' });
  await expect(saveToDownloads).toBeEnabled();

  await toolbar.getByRole('button', { name: 'Save options' }).click();
  await page.getByRole('menuitem', { name: 'Save As…' }).click();
  await expect.poll(() => calls(page, 'dialog.save')).toEqual([{ title: 'Save Screenshot', defaultPath: expect.stringMatching(/^tarnscreenshot_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png$/), filters: [{ name: 'PNG Image', extensions: ['png'] }] }]);
  await expect(saveToDownloads).toBeEnabled();
  expect(await calls(page, 'fs.write_file')).toEqual([]);
  expect(await emitted(page, 'native-screenshot-captured')).toEqual([]);

  // Tool letters pick tools; the scrolling hotkey Ctrl+Shift+S is left to the global hotkey.
  await page.keyboard.press('r');
  await expect(toolbar.getByRole('button', { name: 'Rectangle (R)' })).toHaveAttribute('aria-pressed', 'true');
  await page.keyboard.press('Control+Shift+S');
  await expect(toolbar.getByRole('button', { name: 'Speech bubble (S)' })).toHaveAttribute('aria-pressed', 'false');
  expect(await calls(page, 'fs.write_file')).toEqual([]);

  // Files of the names the next seconds give lie in Downloads already: none is written over.
  const existing = await page.evaluate((dir) => {
    const two = (n: number) => String(n).padStart(2, '0');
    const names: string[] = [];
    for (let s = 0; s < 30; s += 1) {
      const t = new Date(Date.now() + s * 1000);
      names.push(`${dir}/tarnscreenshot_${t.getFullYear()}-${two(t.getMonth() + 1)}-${two(t.getDate())}_${two(t.getHours())}-${two(t.getMinutes())}-${two(t.getSeconds())}.png`);
    }
    for (const name of names) window.__hostFiles?.set(name, new Uint8Array([1, 2, 3]));
    return names;
  }, DATA_DIR);
  await page.keyboard.press('Control+s');
  await expect.poll(() => emitted(page, 'region-cancelled')).toEqual([{}]);
  const [written] = await calls(page, 'fs.write_file');
  expect(String(written?.path)).toMatch(new RegExp(`^${DATA_DIR}/tarnscreenshot_.*-2\\.png$`));
  expect(existing).toContain(String(written?.path).replace(/-2\.png$/, '.png'));
  expect(await page.evaluate((names) => names.every((name) => Array.from(window.__hostFiles?.get(name) ?? []).join() === '1,2,3'), existing)).toBe(true);
  // The picture holds the region at the screen's density: 201 × 151 CSS pixels here.
  const size = await page.evaluate(async (path) => {
    const bytes = window.__hostFiles?.get(path);
    const bitmap = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: 'image/png' }));
    return [bitmap.width, bitmap.height];
  }, String(written?.path));
  expect(size).toEqual([201, 151]);
  expect(await emitted(page, 'native-screenshot-captured')).toEqual([expect.objectContaining({ width: 201, height: 151, annotations: [], suppressMainWindowRestore: false })]);
  expect(errors).toEqual([]);
});

test('the quick editor takes the selection\'s pixels from the overlay at the release: Copy gives exactly them, with no picture file read', async ({ browser }) => {
  const monitor = MONITORS[0]!;
  const { pages, errors } = await openPages(browser, [
    overlayHost(monitor, {
      close_overlay_windows: null,
      // The window draws its own picture, which is also kept in a file.
      get_overlay_screenshot: { imagePath: '/tmp/tarn-screenshot-captures/frozen.bmp', width: 1280, height: 720, offsetX: 0, offsetY: 0, nativeBackground: true },
    }),
  ]);
  const [overlay] = pages as [Page];
  // Every pixel tells its place apart; the back end answers the rectangle it is asked for.
  await answerPixelsByPlace(overlay);
  await ready(overlay);

  await overlay.mouse.move(200, 150);
  await overlay.mouse.down();
  await overlay.mouse.move(400, 300, { steps: 5 });
  await overlay.mouse.move(600, 450, { steps: 5 });
  await overlay.mouse.up();
  const copy = overlay.getByRole('toolbar', { name: 'Quick edit' }).getByRole('button', { name: 'Copy (Ctrl+C)' });
  await expect(copy).toBeEnabled();
  // The ask goes out once the editor's first frame is painted.
  await expect.poll(() => calls(overlay, 'get_overlay_region_pixels')).toEqual([{ x: 200, y: 150, width: 400, height: 300 }]);
  await copy.click();
  await expect.poll(async () => (await calls(overlay, 'close_overlay_windows')).length).toBe(1);
  expect(await calls(overlay, 'fs.read_file')).toEqual([]);

  const wrong = await clipboardMismatches(overlay, 200, 150);
  expect(wrong).toEqual({ size: [400, 300], mismatches: 0 });
  expect(errors).toEqual([]);
});

test('the quick editor is shown ready at the release: a Copy pressed before the selection\'s pixels come gives exactly them', async ({ browser }) => {
  const monitor = MONITORS[0]!;
  const { pages, errors } = await openPages(browser, [
    overlayHost(monitor, {
      close_overlay_windows: null,
      get_overlay_screenshot: { imagePath: '/tmp/tarn-screenshot-captures/frozen.bmp', width: 1280, height: 720, offsetX: 0, offsetY: 0, nativeBackground: true },
    }),
  ]);
  const [overlay] = pages as [Page];
  // The answer waits until the test lets it go; every pixel tells its place apart.
  await answerPixelsByPlace(overlay, true);
  await ready(overlay);
  await overlay.mouse.move(200, 150);
  await overlay.mouse.down();
  await overlay.mouse.move(600, 450, { steps: 8 });
  await overlay.mouse.up();
  const copy = overlay.getByRole('toolbar', { name: 'Quick edit' }).getByRole('button', { name: 'Copy (Ctrl+C)' });
  await expect(copy).toBeEnabled();
  // The ask goes out once the editor's first frame is painted.
  await expect.poll(() => calls(overlay, 'get_overlay_region_pixels')).toEqual([{ x: 200, y: 150, width: 400, height: 300 }]);
  // Where the window, not the page, shows the frozen picture, the region shows the picture's file until the pixels come.
  expect(await overlay.getByTestId('quick-editor-stage').evaluate((el) => getComputedStyle(el).backgroundImage)).toContain('frozen.bmp');
  await copy.click();
  // Nothing goes to the clipboard before the pixels are in.
  await overlay.waitForTimeout(200);
  expect(await calls(overlay, 'image.from_bytes')).toEqual([]);
  expect(await calls(overlay, 'close_overlay_windows')).toEqual([]);

  await overlay.evaluate(() => (window as unknown as { answerPixels: () => void }).answerPixels());
  await expect.poll(async () => (await calls(overlay, 'close_overlay_windows')).length).toBe(1);
  expect(await calls(overlay, 'get_overlay_region_pixels')).toHaveLength(1);
  expect(await calls(overlay, 'fs.read_file')).toEqual([]);
  const wrong = await clipboardMismatches(overlay, 200, 150);
  expect(wrong).toEqual({ size: [400, 300], mismatches: 0 });
  expect(errors).toEqual([]);
});

test('a drag out and back dims every pixel outside the selection once and leaves the selection as it was frozen', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!)]);
  const [overlay] = pages as [Page];
  await ready(overlay);
  await overlay.mouse.move(200, 150);
  await overlay.mouse.down();
  await overlay.mouse.move(600, 450, { steps: 6 });
  await overlay.mouse.move(400, 300, { steps: 6 });
  await overlay.mouse.move(700, 260, { steps: 6 });
  await expect.poll(async () => (await selectionBox(overlay)).rect).toEqual({ x: 200, y: 150, width: 500, height: 110 });
  const shot = decodePng(await overlay.screenshot({ animations: 'disabled' }));
  await overlay.mouse.up();
  // The frozen screen's blue, and the same under the dim: 0.52 of rgb(7, 9, 14) over it.
  const [frozen, dimmed] = [[30, 90, 200], [18, 48, 103]];
  const selection = { left: 200, top: 150, right: 700, bottom: 260 };
  // Clear of the frame, its halo and its size label, and of the cancel button.
  const nearEdge = (x: number, y: number) =>
    x > selection.left - 8 && x < selection.right + 8 && y > selection.top - 40 && y < selection.bottom + 8 && !(x > selection.left + 8 && x < selection.right - 8 && y > selection.top + 8 && y < selection.bottom - 8);
  let wrong = 0;
  let checked = 0;
  for (let y = 70; y < shot.height; y += 3) {
    for (let x = 0; x < shot.width; x += 3) {
      if (nearEdge(x, y)) continue;
      const inside = x > selection.left && x < selection.right && y > selection.top && y < selection.bottom;
      const want = inside ? frozen : dimmed;
      const at = (y * shot.width + x) * 4;
      // The page's blend may round a step apart; a pixel dimmed twice or not at all is far off.
      if (want.some((c, i) => Math.abs((shot.data[at + i] ?? 0) - c) > (inside ? 0 : 2))) wrong++;
      checked++;
    }
  }
  expect(checked).toBeGreaterThan(50000);
  expect(wrong).toBe(0);
  expect(errors).toEqual([]);
});

test('while the selection\'s pixels come, the region shows the frozen picture the page draws, with no copy of it under the canvas', async ({ browser }) => {
  const picture = noisyPngBase64(1280, 720, 7);
  const truth = decodePng(Buffer.from(picture, 'base64'));
  const { pages, errors } = await openPages(browser, [
    overlayHost(MONITORS[0]!, {
      close_overlay_windows: null,
      get_overlay_screenshot: { dataUrl: `data:image/png;base64,${picture}`, width: 1280, height: 720, offsetX: 0, offsetY: 0, nativeBackground: true },
    }),
  ]);
  const [overlay] = pages as [Page];
  await answerPixelsByPlace(overlay, true);
  await ready(overlay);
  await expect(overlay.getByTestId('overlay-picture')).toHaveCount(1);
  await selectRegion(overlay, [200, 150], [600, 450]);
  await expect(overlay.getByRole('toolbar', { name: 'Quick edit' }).getByRole('button', { name: 'Copy (Ctrl+C)' })).toBeEnabled();
  await expect.poll(() => calls(overlay, 'get_overlay_region_pixels')).toEqual([{ x: 200, y: 150, width: 400, height: 300 }]);
  const stage = overlay.getByTestId('quick-editor-stage');
  expect(await stage.evaluate((el) => getComputedStyle(el).backgroundImage.slice(0, 40))).toBe('none');

  // Inside the frame's edge every pixel is the frozen picture's own, undimmed.
  const inset = 4;
  const shot = decodePng(await overlay.screenshot({ clip: { x: 200 + inset, y: 150 + inset, width: 400 - 2 * inset, height: 300 - 2 * inset }, animations: 'disabled' }));
  let mismatches = 0;
  for (let row = 0; row < shot.height; row++) {
    for (let column = 0; column < shot.width; column++) {
      const at = (row * shot.width + column) * 4;
      const want = ((150 + inset + row) * truth.width + 200 + inset + column) * 4;
      for (let c = 0; c < 4; c++) if (shot.data[at + c] !== truth.data[want + c]) mismatches++;
    }
  }
  expect(mismatches).toBe(0);
  expect(errors).toEqual([]);
});

test('the quick editor stands by hidden while the user selects, deaf to its keys; the release shows that same editor at the selection', async ({ browser }) => {
  const { pages, errors } = await openPages(browser, [overlayHost(MONITORS[0]!, { close_overlay_windows: null })]);
  const [overlay] = pages as [Page];
  await ready(overlay);
  const editor = overlay.getByTestId('quick-editor');
  await expect(editor).toHaveCount(1);
  await expect(overlay.getByTestId('quick-editor-stage')).toBeHidden();
  await expect(overlay.getByRole('toolbar', { name: 'Quick edit' })).toHaveCount(0);
  // Its parts are built already; the release must show these, not new ones.
  await overlay.getByTestId('quick-editor-stage').evaluate((stage) => stage.setAttribute('data-built-before', ''));

  // Keys while selecting are not the editor's: no tool change, no copy.
  await overlay.mouse.move(200, 150);
  await overlay.mouse.down();
  await overlay.mouse.move(400, 300, { steps: 4 });
  await overlay.keyboard.press('r');
  await overlay.keyboard.press('Control+c');
  await overlay.mouse.move(600, 450, { steps: 4 });
  await overlay.mouse.up();

  const toolbar = overlay.getByRole('toolbar', { name: 'Quick edit' });
  await expect(toolbar).toBeVisible();
  const stage = overlay.getByTestId('quick-editor-stage');
  await expect(stage).toBeVisible();
  await expect(stage).toHaveAttribute('data-built-before', '');
  expect(await stage.boundingBox()).toEqual({ x: 200, y: 150, width: 400, height: 300 });
  expect(await overlay.getByTestId('region-frame').boundingBox()).toEqual({ x: 200, y: 150, width: 400, height: 300 });
  await expect(toolbar.getByRole('button', { name: 'Arrow (A)' })).toHaveAttribute('aria-pressed', 'true');
  expect(await calls(overlay, 'image.from_bytes')).toEqual([]);
  expect(await calls(overlay, 'clipboard.write_image')).toEqual([]);
  expect(await calls(overlay, 'close_overlay_windows')).toEqual([]);

  // Shown, it takes its keys.
  await overlay.keyboard.press('r');
  await expect(toolbar.getByRole('button', { name: 'Rectangle (R)' })).toHaveAttribute('aria-pressed', 'true');
  expect(errors).toEqual([]);
});

test('a frame moved past the handed pixels loads the whole frozen picture from its file', async ({ browser }) => {
  const monitor = MONITORS[0]!;
  const file = '/tmp/tarn-screenshot-captures/frozen.png';
  const { pages, errors } = await openPages(browser, [
    overlayHost(monitor, {
      close_overlay_windows: null,
      get_overlay_screenshot: { imagePath: file, width: 1280, height: 720, offsetX: 0, offsetY: 0, nativeBackground: true },
    }),
  ]);
  const [overlay] = pages as [Page];
  await overlay.evaluate(
    ([path, base64]) => {
      window.__hostFiles?.set(path as string, Uint8Array.from(atob(base64 as string), (c) => c.charCodeAt(0)));
      const host = window.__TARN__ as { invoke(command: string, args?: object): Promise<unknown> };
      const invoke = host.invoke.bind(host);
      host.invoke = (command, args = {}) => {
        if (command !== 'get_overlay_region_pixels') return invoke(command, args);
        void invoke(command, args);
        const { x, y, width, height } = args as { x: number; y: number; width: number; height: number };
        return Promise.resolve({ x, y, width, height, rgba: new Uint8Array(width * height * 4).fill(255) });
      };
    },
    [file, monitor.picture.slice(monitor.picture.indexOf(',') + 1)],
  );
  await ready(overlay);
  await overlay.mouse.move(200, 150);
  await overlay.mouse.down();
  await overlay.mouse.move(600, 450, { steps: 8 });
  await overlay.mouse.up();
  const copy = overlay.getByRole('toolbar', { name: 'Quick edit' }).getByRole('button', { name: 'Copy (Ctrl+C)' });
  await expect(copy).toBeEnabled();
  expect(await calls(overlay, 'fs.read_file')).toEqual([]);

  // The frame moves 30 to the right by its top strip.
  await overlay.mouse.move(300, 148);
  await overlay.mouse.down();
  await overlay.mouse.move(330, 148, { steps: 6 });
  await overlay.mouse.up();
  await expect.poll(() => overlay.getByTestId('quick-editor-stage').boundingBox()).toEqual({ x: 230, y: 150, width: 400, height: 300 });
  await expect.poll(async () => (await calls(overlay, 'fs.read_file')).map((a) => a.path)).toEqual([file]);
  await expect(copy).toBeEnabled();
  expect(errors).toEqual([]);
});

test('a frame widened past the handed pixels puts the wider picture on the clipboard once the whole picture is in', async ({ browser }) => {
  const file = '/tmp/tarn-screenshot-captures/frozen.png';
  const { pages, errors } = await openPages(browser, [nativeOverlay(file)]);
  const [overlay] = pages as [Page];
  await framePictureByPlace(overlay, file);
  await answerPixelsByPlace(overlay);
  await ready(overlay);
  await selectRegion(overlay, [200, 150], [600, 450]);
  const copy = overlay.getByRole('toolbar', { name: 'Quick edit' }).getByRole('button', { name: 'Copy (Ctrl+C)' });
  await expect(copy).toBeEnabled();
  await expect.poll(() => calls(overlay, 'get_overlay_region_pixels')).toEqual([{ x: 200, y: 150, width: 400, height: 300 }]);

  // 400 × 300 becomes 440 × 300 by the right edge's handle, while the file reads slowly.
  await overlay.evaluate((path) => window.__holdReads?.(path), file);
  await overlay.mouse.move(600, 300);
  await overlay.mouse.down();
  await overlay.mouse.move(620, 300, { steps: 4 });
  await overlay.mouse.move(640, 300, { steps: 4 });
  await overlay.mouse.up();
  await expect.poll(() => overlay.getByTestId('quick-editor-stage').boundingBox()).toEqual({ x: 200, y: 150, width: 440, height: 300 });
  await expect.poll(async () => (await calls(overlay, 'fs.read_file')).map((a) => a.path)).toEqual([file]);
  expect(await calls(overlay, 'image.from_bytes')).toEqual([]);
  await overlay.evaluate(() => window.__releaseReads?.());
  await expect.poll(async () => (await calls(overlay, 'image.from_bytes')).length).toBe(1);
  expect(await clipboardMismatches(overlay, 200, 150)).toEqual({ size: [440, 300], mismatches: 0 });
  // The clipboard got the new frame once, and no close came of it.
  await overlay.waitForTimeout(300);
  expect(await calls(overlay, 'image.from_bytes')).toHaveLength(1);
  expect(await calls(overlay, 'close_overlay_windows')).toEqual([]);
  expect(errors).toEqual([]);
});

test('Save to Downloads without a drawing puts the saved picture on the clipboard too', async ({ browser }) => {
  const file = '/tmp/tarn-screenshot-captures/frozen.png';
  const { pages, errors } = await openPages(browser, [nativeOverlay(file)]);
  const [overlay] = pages as [Page];
  await answerPixelsByPlace(overlay);
  await ready(overlay);
  await selectRegion(overlay, [200, 150], [600, 450]);
  const toolbar = overlay.getByRole('toolbar', { name: 'Quick edit' });
  await expect(toolbar.getByRole('button', { name: 'Save to Downloads (Ctrl+S)' })).toBeEnabled();
  await expect.poll(() => calls(overlay, 'get_overlay_region_pixels')).toHaveLength(1);

  await overlay.keyboard.press('Control+s');
  await expect.poll(async () => (await calls(overlay, 'close_overlay_windows')).length).toBe(1);
  const [written] = await calls(overlay, 'fs.write_file');
  expect(String(written?.path)).toMatch(new RegExp(`^${DATA_DIR}/tarnscreenshot_.*\\.png$`));
  expect(await clipboardMismatches(overlay, 200, 150)).toEqual({ size: [400, 300], mismatches: 0 });
  // The clipboard holds exactly the saved file's picture, and the hand-off came after both.
  const [clipboardBytes] = (await calls(overlay, 'image.from_bytes')).map((a) => Array.from(a.bytes as Uint8Array).join());
  expect(clipboardBytes).toBe(Array.from(written?.data as Uint8Array).join());
  const order = await overlay.evaluate(() =>
    (window.__hostCalls ?? []).map((c) => (c.command === 'event.emit' ? String(c.args.event) : c.command)).filter((c) => ['fs.write_file', 'image.from_bytes', 'native-screenshot-captured'].includes(c)),
  );
  expect(order).toEqual(['fs.write_file', 'image.from_bytes', 'native-screenshot-captured']);
  expect(errors).toEqual([]);
});

test('a Copy pressed while the pixels are on their way, which never come, copies the whole picture read from its file', async ({ browser }) => {
  const file = '/tmp/tarn-screenshot-captures/frozen.png';
  const { pages, errors } = await openPages(browser, [nativeOverlay(file)]);
  const [overlay] = pages as [Page];
  await framePictureByPlace(overlay, file);
  // The back end will have no pixels; the file reads slowly.
  await answerPixelsByPlace(overlay, true, true);
  await overlay.evaluate((path) => window.__holdReads?.(path), file);
  await ready(overlay);
  await selectRegion(overlay, [200, 150], [600, 450]);
  const copy = overlay.getByRole('toolbar', { name: 'Quick edit' }).getByRole('button', { name: 'Copy (Ctrl+C)' });
  await expect(copy).toBeEnabled();
  await expect.poll(() => calls(overlay, 'get_overlay_region_pixels')).toHaveLength(1);
  await copy.click();

  await overlay.evaluate(() => (window as unknown as { answerPixels: () => void }).answerPixels());
  await expect.poll(async () => (await calls(overlay, 'fs.read_file')).map((a) => a.path)).toEqual([file]);
  // Nothing goes anywhere before the picture is in.
  await overlay.waitForTimeout(200);
  expect(await calls(overlay, 'image.from_bytes')).toEqual([]);
  expect(await emitted(overlay, 'native-screenshot-captured')).toEqual([]);
  expect(await calls(overlay, 'close_overlay_windows')).toEqual([]);

  await overlay.evaluate(() => window.__releaseReads?.());
  await expect.poll(async () => (await calls(overlay, 'close_overlay_windows')).length).toBe(1);
  expect(await clipboardMismatches(overlay, 200, 150)).toEqual({ size: [400, 300], mismatches: 0 });
  expect(await emitted(overlay, 'native-screenshot-captured')).toEqual([expect.objectContaining({ width: 400, height: 300, suppressMainWindowRestore: true })]);
  expect(await calls(overlay, 'dialog.message')).toEqual([]);
  expect(errors).toEqual([]);
});
