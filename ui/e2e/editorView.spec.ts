import { expect, test, type Page } from '@playwright/test';
import { colourOnPicture, dragOnPicture, editorStage, openCapture, pictureOnPage, stageShot, toPage, type PictureOnPage, type Rgba } from './editorCanvas.ts';
import { solidPngBase64, stripedPngBase64 } from './pngFixture.ts';

const BLACK: Rgba = [0, 0, 0, 255];
const WHITE: Rgba = [255, 255, 255, 255];
const RED: Rgba = [239, 68, 68, 255];
const shot = { png: stripedPngBase64(640, 400, BLACK, WHITE, 8), width: 640, height: 400 };
const stripeAt = (x: number): Rgba => (Math.floor(x / 8) % 2 === 0 ? BLACK : WHITE);
/** Points on the outline of the rectangle drawn from (100, 100) to (260, 220), clear of its corners. */
const outline = [{ x: 100, y: 130 }, { x: 260, y: 190 }, { x: 140, y: 100 }, { x: 220, y: 220 }];
const inside = { x: 180, y: 164 };

async function drawRectangle(page: Page) {
  await page.keyboard.press('r');
  await dragOnPicture(page, await pictureOnPage(page, shot.width), [{ x: 100, y: 100 }, { x: 260, y: 220 }]);
  await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '1');
  // Deselected, so no handle covers the outline.
  await page.keyboard.press('v');
  await dragOnPicture(page, await pictureOnPage(page, shot.width), [{ x: -40, y: -40 }]);
}

async function expectRectangleOnPicture(page: Page, picture: PictureOnPage) {
  const seen = await stageShot(page);
  for (const p of outline) expect(colourOnPicture(seen, picture, p), `outline at ${JSON.stringify(p)}`).toEqual(RED);
  expect(colourOnPicture(seen, picture, inside)).toEqual(stripeAt(inside.x));
}

const zoomShown = (page: Page) => page.getByTitle('Current zoom');

test.describe('the canvas view', () => {
  test('zooming and panning keep the annotations on their place of the picture', async ({ page }) => {
    // Seven screenshots of the stage, each after its own redraw.
    test.setTimeout(90_000);
    const errors = await openCapture(page, shot);
    await drawRectangle(page);
    await expectRectangleOnPicture(page, await pictureOnPage(page, shot.width));

    await page.getByRole('button', { name: 'Zoom in' }).click();
    await page.getByRole('button', { name: 'Zoom in' }).click();
    await expect(zoomShown(page)).toHaveText('144%');
    await expect(page.getByRole('status')).toContainText('144%');
    await expectRectangleOnPicture(page, await pictureOnPage(page, shot.width));

    // Ctrl with the wheel zooms about the pointer: the picture point under it stays there.
    const before = await pictureOnPage(page, shot.width);
    const pointer = toPage(before, { x: 200, y: 150 });
    await page.mouse.move(pointer.x, pointer.y);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    await expect(zoomShown(page)).toHaveText(`${Math.round(144 * Math.exp(0.25))}%`);
    const after = await pictureOnPage(page, shot.width);
    const under = (p: PictureOnPage) => ({ x: (Math.round(pointer.x) - p.left) / p.scale, y: (Math.round(pointer.y) - p.top) / p.scale });
    const [was, is] = [under(before), under(after)];
    expect(Math.abs(is.x - was.x)).toBeLessThan(1e-6);
    expect(Math.abs(is.y - was.y)).toBeLessThan(1e-6);
    await expectRectangleOnPicture(page, after);

    // Space held with a drawing tool pans instead of drawing.
    await page.keyboard.press('r');
    const start = toPage(after, { x: 300, y: 300 });
    await page.mouse.move(Math.round(start.x), Math.round(start.y));
    await page.keyboard.down('Space');
    await page.mouse.down();
    await page.mouse.move(Math.round(start.x) + 50, Math.round(start.y) - 30, { steps: 5 });
    await page.mouse.up();
    await page.keyboard.up('Space');
    const panned = await pictureOnPage(page, shot.width);
    expect({ dx: panned.left - after.left, dy: panned.top - after.top }).toEqual({ dx: 50, dy: -30 });
    await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '1');
    await expectRectangleOnPicture(page, panned);

    await page.getByRole('button', { name: 'Fit' }).click();
    await expect(zoomShown(page)).toHaveText('100%');
    await expectRectangleOnPicture(page, await pictureOnPage(page, shot.width));
    expect(errors).toEqual([]);
  });

  test('a press with Space held pans over an annotation and neither selects nor moves it', async ({ page }) => {
    const errors = await openCapture(page, shot);
    await drawRectangle(page);
    const selected = () =>
      page.evaluate(() => {
        const stage = window.Konva?.stages.find((s) => s.container().isConnected) as unknown as { find(selector: string): { nodes(): unknown[]; isVisible(): boolean }[] } | undefined;
        return (stage?.find('Transformer') ?? []).filter((t) => t.isVisible() && t.nodes().length > 0).length;
      });
    const spaceDrag = async (from: PictureOnPage) => {
      const start = toPage(from, outline[0]!);
      await page.mouse.move(Math.round(start.x), Math.round(start.y));
      await page.keyboard.down('Space');
      await page.mouse.down();
      await page.mouse.move(Math.round(start.x) + 40, Math.round(start.y) + 24, { steps: 5 });
      await page.mouse.up();
      await page.keyboard.up('Space');
      const panned = await pictureOnPage(page, shot.width);
      expect({ dx: panned.left - from.left, dy: panned.top - from.top }).toEqual({ dx: 40, dy: 24 });
      return panned;
    };
    await page.getByRole('button', { name: 'Zoom in' }).click();
    await expect(zoomShown(page)).toHaveText('120%');
    // Unselected: the press on its outline only pans.
    let picture = await spaceDrag(await pictureOnPage(page, shot.width));
    expect(await selected()).toBe(0);
    await expectRectangleOnPicture(page, picture);
    // Selected: it stays where it is on the picture while the view moves.
    const start = toPage(picture, outline[0]!);
    await page.mouse.click(start.x, start.y);
    await expect.poll(selected).toBe(1);
    picture = await spaceDrag(picture);
    await page.keyboard.press('Escape');
    await dragOnPicture(page, picture, [{ x: -40, y: -40 }]);
    await expect.poll(selected).toBe(0);
    await expectRectangleOnPicture(page, picture);
    expect(errors).toEqual([]);
  });

  test('undo and redo take the drawn annotation off the picture and back', async ({ page }) => {
    await openCapture(page, shot);
    await drawRectangle(page);
    await page.keyboard.press('Control+z');
    await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '0');
    const picture = await pictureOnPage(page, shot.width);
    const seen = await stageShot(page);
    for (const p of outline) expect(colourOnPicture(seen, picture, p)).toEqual(stripeAt(p.x));
    await page.keyboard.press('Control+Shift+z');
    await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '1');
    await expectRectangleOnPicture(page, picture);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+y');
    await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '1');
    await expectRectangleOnPicture(page, picture);
  });

  test('at 1600 % of a 4K capture every layer stays the size of the canvas area and the picture is drawn', async ({ page }) => {
    const BLUE: Rgba = [40, 120, 200, 255];
    const big = { png: solidPngBase64(3840, 2160, BLUE), width: 3840, height: 2160 };
    // A 4K picture is slow to draw in a browser without a graphics processor.
    test.setTimeout(120_000);
    await openCapture(page, big);
    const zoomIn = page.getByRole('button', { name: 'Zoom in' });
    while ((await zoomShown(page).textContent()) !== '1600%') await zoomIn.click();

    const area = await page.getByTestId('workspace-canvas').boundingBox();
    const canvases = await editorStage(page).evaluate((el) => [...el.querySelectorAll('canvas')].map((c) => [c.width, c.height]));
    const ratio = await page.evaluate(() => window.devicePixelRatio);
    expect(canvases).toHaveLength(4);
    for (const [width, height] of canvases) {
      expect(width).toBeLessThanOrEqual(Math.ceil((area?.width ?? 0) * ratio));
      expect(height).toBeLessThanOrEqual(Math.ceil((area?.height ?? 0) * ratio));
    }
    const seen = await stageShot(page);
    const middle = { x: seen.left + seen.width / 2, y: seen.top + seen.height / 2 };
    const picture = await pictureOnPage(page, big.width);
    expect(picture.scale).toBe(16);
    expect(colourOnPicture(seen, picture, { x: (middle.x - picture.left) / 16, y: (middle.y - picture.top) / 16 })).toEqual(BLUE);
  });
});
