import { expect, test, type Page } from '@playwright/test';
import type { Annotation } from '../src/shared/annotation/types.ts';
import { colourOnPicture, dragBy, dragOnPicture, editorStage, handleOnPage, openCapture, pictureOnPage, stageShot, toPage, type Point, type Rgba } from './editorCanvas.ts';
import { DATA_DIR } from './mainPageHost.ts';
import { stripedPngBase64 } from './pngFixture.ts';

const BLACK: Rgba = [0, 0, 0, 255];
const WHITE: Rgba = [255, 255, 255, 255];
const shot = { png: stripedPngBase64(640, 400, BLACK, WHITE, 8), width: 640, height: 400 };
const stripeAt = (x: number): Rgba => (Math.floor(x / 8) % 2 === 0 ? BLACK : WHITE);
const sameColour = (a: Rgba, b: Rgba) => a.every((v, i) => v === b[i]);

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

  test('a pixelate area turned with its rotate handle hides the picture under its whole turned outline, in blocks', async ({ page }) => {
    const errors = await openCapture(page, shot);
    const picture = await pictureOnPage(page, shot.width);
    await page.keyboard.press('p');
    await dragOnPicture(page, picture, [{ x: 100, y: 100 }, { x: 260, y: 220 }]);
    await expect.poll(() => storedAnnotations(page)).toEqual([expect.objectContaining({ type: 'pixelate', x: 100, y: 100, width: 160, height: 120 })]);

    // Dragged up and to the right of the middle, the rotate handle turns the area about an eighth.
    await page.keyboard.press('v');
    const middle = toPage(picture, { x: 180, y: 160 });
    const rotater = await handleOnPage(page, 'rotater');
    await dragBy(page, rotater, Math.round(middle.x + 106 - rotater.x), Math.round(middle.y - 106 - rotater.y), 12);
    await expect.poll(async () => (await storedAnnotations(page))[0]?.rotation ?? 0).toBeGreaterThan(40);
    const [area] = await storedAnnotations(page);
    if (!area) throw new Error('the area is gone');
    expect(area.rotation).toBeLessThan(50);
    // A click beside the picture takes away the handles and the selection outline.
    await dragOnPicture(page, picture, [{ x: -40, y: -40 }]);
    const seen = await stageShot(page);

    // The record is turned about its corner: a point (u, v) along its width and height lies at
    // corner + R(rotation) (u, v) on the picture.
    const { x, y, width = 0, height = 0 } = area;
    const rad = ((area.rotation ?? 0) * Math.PI) / 180;
    const [cos, sin] = [Math.cos(rad), Math.sin(rad)];
    const onPicture = (u: number, v: number): Point => ({ x: x + u * cos - v * sin, y: y + u * sin + v * cos });
    const inArea = (p: Point) => {
      const [dx, dy] = [p.x - x, p.y - y];
      return { u: dx * cos + dy * sin, v: -dx * sin + dy * cos };
    };
    const inUnturnedBox = (p: Point) => p.x >= 100 && p.x < 260 && p.y >= 100 && p.y < 220;

    // Every pixel more than 2 within the turned outline shows a mix of the stripes; every pixel more
    // than 2 outside it shows the picture as it was, the corners of the unturned box included.
    const wrong: string[] = [];
    let coveredOutsideBox = 0;
    let uncoveredInsideBox = 0;
    for (let py = 0; py < shot.height; py++) {
      for (let px = 0; px < shot.width; px++) {
        const centre = { x: px + 0.5, y: py + 0.5 };
        const { u, v } = inArea(centre);
        const shown = colourOnPicture(seen, picture, centre);
        const [r, g, b] = shown;
        let fault = '';
        if (u > 2 && u < width - 2 && v > 2 && v < height - 2) {
          if (!(r === g && g === b && r > 0 && r < 255)) fault = 'inside';
          if (!inUnturnedBox(centre)) coveredOutsideBox++;
        } else if (u < -2 || u > width + 2 || v < -2 || v > height + 2) {
          if (!sameColour(shown, stripeAt(px))) fault = 'outside';
          if (inUnturnedBox(centre)) uncoveredInsideBox++;
        }
        if (fault && wrong.length < 5) wrong.push(`(${px}, ${py}) ${fault} shows ${shown.join(',')}`);
      }
    }
    expect(wrong).toEqual([]);
    // The turn moved a good part of the area off its unturned box (some 3,000 pixels each way).
    expect([coveredOutsideBox, uncoveredInsideBox].every((n) => n > 2000), `${coveredOutsideBox} and ${uncoveredInsideBox} pixels`).toBe(true);

    // The whole blocks at the corners, 12 across along the turned sides, lie outside the unturned box and
    // are each of one colour.
    const blocks: [number, number][] = [[0, 0], [144, 0], [144, 108], [0, 108]];
    for (const [bu, bv] of blocks) {
      const points = [3, 6, 9].flatMap((du) => [3, 6, 9].map((dv) => onPicture(bu + du, bv + dv)));
      expect(points.some(inUnturnedBox), `block at (${bu}, ${bv}) outside the unturned box`).toBe(false);
      const colours = points.map((p) => colourOnPicture(seen, picture, p).join(','));
      expect(new Set(colours).size, `block at (${bu}, ${bv}): ${colours.join(' ')}`).toBe(1);
    }
    expect(errors).toEqual([]);
  });

  test('undoing an annotation while it is dragged ends the drag, so the thumbnail follows the next one', async ({ page }) => {
    test.setTimeout(90_000);
    await openCapture(page, shot);
    await expect(thumbnail(page)).toHaveAttribute('src', /^data:image\/jpeg/);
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
