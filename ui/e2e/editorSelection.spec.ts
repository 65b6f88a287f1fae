import { expect, test, type Page } from '@playwright/test';
import type { Annotation } from '../src/editor/types.ts';
import { dragBy, dragOnPicture, editorStage, handleOnPage, openCapture, pictureOnPage, toPage } from './editorCanvas.ts';
import { DATA_DIR } from './mainPageHost.ts';
import { stripedPngBase64 } from './pngFixture.ts';

const shot = { png: stripedPngBase64(640, 400, [0, 0, 0, 255], [255, 255, 255, 255], 8), width: 640, height: 400 };

/** The annotations the library's manifest holds for the one capture. */
async function storedAnnotations(page: Page): Promise<Annotation[]> {
  return page.evaluate((path) => {
    const bytes = window.__hostFiles?.get(path);
    if (!bytes) return [];
    const manifest = JSON.parse(new TextDecoder().decode(bytes)) as { screenshots: { annotations?: Annotation[] }[] };
    return manifest.screenshots[0]?.annotations ?? [];
  }, `${DATA_DIR}/library/manifest.json`);
}

async function drawRectangle(page: Page) {
  await page.keyboard.press('r');
  await dragOnPicture(page, await pictureOnPage(page, shot.width), [{ x: 100, y: 100 }, { x: 260, y: 220 }]);
  await expect.poll(() => storedAnnotations(page)).toEqual([expect.objectContaining({ type: 'rectangle', x: 100, y: 100, width: 160, height: 120 })]);
}

const thumbnail = (page: Page) => page.getByRole('region', { name: 'Recent' }).getByRole('img', { name: /^Screenshot / });

test.describe('editing an annotation', () => {
  test('a drawn rectangle is moved, resized and turned with the select tool, each a stored change', async ({ page }) => {
    test.setTimeout(90_000);
    const errors = await openCapture(page, shot);
    await drawRectangle(page);
    const picture = await pictureOnPage(page, shot.width);

    // Drawn shapes are selected; the select tool moves them by their inside.
    await page.keyboard.press('v');
    await dragBy(page, toPage(picture, { x: 180, y: 160 }), 40, 30);
    await expect.poll(() => storedAnnotations(page)).toEqual([expect.objectContaining({ x: 140, y: 130, width: 160, height: 120 })]);

    // The handles' box holds the stroke too: 163 × 123 pulled to 203 × 143.
    await dragBy(page, await handleOnPage(page, 'bottom-right'), 40, 20);
    await expect.poll(async () => (await storedAnnotations(page))[0]?.width).toBeCloseTo((160 * 203) / 163, 6);
    const [resized] = await storedAnnotations(page);
    expect(resized?.height).toBeCloseTo((120 * 143) / 123, 6);
    // The outer edge of the stroke stays where it was, so the corner moves by the grown half stroke.
    expect(resized?.x).toBeCloseTo(138.5 + (1.5 * 203) / 163, 6);
    expect(resized?.y).toBeCloseTo(128.5 + (1.5 * 143) / 123, 6);

    // The rotate handle turns it about its middle, freely: dragged to the right of the middle, a quarter turn.
    const middle = toPage(picture, { x: (resized?.x ?? 0) + (resized?.width ?? 0) / 2, y: (resized?.y ?? 0) + (resized?.height ?? 0) / 2 });
    const rotater = await handleOnPage(page, 'rotater');
    await dragBy(page, rotater, Math.round(middle.x + 150 - rotater.x), Math.round(middle.y - rotater.y), 12);
    await expect.poll(async () => (await storedAnnotations(page))[0]?.rotation ?? 0).toBeGreaterThan(89);
    expect((await storedAnnotations(page))[0]?.rotation).toBeLessThan(91);

    // Each gesture was one change: three undos bring back the rectangle as drawn.
    for (let i = 0; i < 3; i++) await page.keyboard.press('Control+z');
    await expect.poll(() => storedAnnotations(page)).toEqual([expect.objectContaining({ x: 100, y: 100, width: 160, height: 120 })]);
    expect((await storedAnnotations(page))[0]?.rotation).toBeUndefined();
    expect(errors).toEqual([]);
  });

  test('undoing an annotation while it is dragged ends the drag, so the thumbnail follows the next one', async ({ page }) => {
    test.setTimeout(90_000);
    await openCapture(page, shot);
    await expect(thumbnail(page)).toHaveAttribute('src', /^data:image\/png/);
    await drawRectangle(page);
    const picture = await pictureOnPage(page, shot.width);

    await page.keyboard.press('v');
    const grip = toPage(picture, { x: 180, y: 160 });
    await page.mouse.move(Math.round(grip.x), Math.round(grip.y));
    await page.mouse.down();
    await page.mouse.move(Math.round(grip.x) + 30, Math.round(grip.y) + 10, { steps: 6 });
    await page.keyboard.press('Control+z');
    await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '0');
    await page.mouse.move(Math.round(grip.x) + 60, Math.round(grip.y) + 20, { steps: 3 });
    await page.mouse.up();
    const before = await thumbnail(page).getAttribute('src');

    // A finished move asks for a new thumbnail, which waits only while a gesture holds the lock.
    await drawRectangle(page);
    await page.keyboard.press('v');
    await dragBy(page, toPage(picture, { x: 180, y: 160 }), 20, 20);
    await expect.poll(() => storedAnnotations(page)).toEqual([expect.objectContaining({ x: 120, y: 120 })]);
    await expect.poll(() => thumbnail(page).getAttribute('src')).not.toBe(before);
  });
});
