import { expect, test, type Page } from '@playwright/test';
import { colourOnPicture, dragOnPicture, editorStage, openCapture, pictureOnPage, stageShot, toPage, type Point, type Rgba } from './editorCanvas.ts';
import { stripedPngBase64 } from './pngFixture.ts';

const BLACK: Rgba = [0, 0, 0, 255];
const WHITE: Rgba = [255, 255, 255, 255];
const RED: Rgba = [239, 68, 68, 255];
// Stripes 8 wide: black from x = 0, white from x = 8, … A stripe's middle column keeps its colour whatever the sampling.
const shot = { png: stripedPngBase64(640, 400, BLACK, WHITE, 8), width: 640, height: 400 };
const stripeAt = (x: number): Rgba => (Math.floor(x / 8) % 2 === 0 ? BLACK : WHITE);

/** Press 'v' and click the empty stage beside the picture, so no transform handles cover what is checked. */
async function deselect(page: Page) {
  await page.keyboard.press('v');
  const picture = await pictureOnPage(page, shot.width);
  await dragOnPicture(page, picture, [{ x: -40, y: -40 }]);
}

const isGrey = ([r, g, b, a]: Rgba) => r === g && g === b && a === 255 && r > 0 && r < 255;

interface ToolCase {
  tool: string;
  key: string;
  drag: Point[];
  /** Picture points that show the annotation's stroke colour. */
  red?: Point[];
  /** Picture points that still show the picture. */
  untouched?: Point[];
  /** Picture points that show a filtered copy of the stripes. */
  grey?: Point[];
  /** Whether the release keeps an annotation. */
  adds: boolean;
  /** A text box or bubble stays as the shape in progress while its text form is open. */
  inProgress?: boolean;
  /** Whether the release opens the text form. */
  opensForm?: boolean;
}

const box = [{ x: 100, y: 100 }, { x: 260, y: 220 }];
const across = [{ x: 100, y: 164 }, { x: 180, y: 164 }, { x: 260, y: 164 }];
const cases: ToolCase[] = [
  { tool: 'rectangle', key: 'r', drag: box, red: [{ x: 100, y: 130 }, { x: 260, y: 190 }, { x: 140, y: 100 }], untouched: [{ x: 180, y: 164 }, { x: 60, y: 164 }], adds: true },
  { tool: 'ellipse', key: 'e', drag: box, red: [{ x: 100, y: 160 }, { x: 260, y: 160 }], untouched: [{ x: 180, y: 160 }, { x: 108, y: 108 }], adds: true },
  { tool: 'arrow', key: 'a', drag: across, red: [{ x: 140, y: 164 }, { x: 220, y: 164 }], untouched: [{ x: 180, y: 180 }], adds: true },
  { tool: 'line', key: 'l', drag: across, red: [{ x: 140, y: 164 }, { x: 220, y: 164 }], untouched: [{ x: 180, y: 180 }, { x: 300, y: 164 }], adds: true },
  { tool: 'freehand', key: 'f', drag: across, red: [{ x: 140, y: 164 }, { x: 220, y: 164 }], untouched: [{ x: 180, y: 180 }], adds: true },
  { tool: 'step', key: 'n', drag: [{ x: 100, y: 100 }], red: [{ x: 114, y: 100 }, { x: 86, y: 100 }], untouched: [{ x: 124, y: 100 }], adds: true },
  { tool: 'blur', key: 'b', drag: box, grey: [{ x: 180, y: 160 }, { x: 124, y: 124 }], untouched: [{ x: 84, y: 160 }, { x: 276, y: 160 }], adds: true },
  { tool: 'pixelate', key: 'p', drag: box, grey: [{ x: 180, y: 160 }, { x: 124, y: 124 }], untouched: [{ x: 84, y: 160 }, { x: 276, y: 160 }], adds: true },
  { tool: 'textbox', key: 'x', drag: box, red: [{ x: 100, y: 130 }, { x: 140, y: 220 }], untouched: [{ x: 60, y: 130 }], adds: false, inProgress: true, opensForm: true },
  { tool: 'speech', key: 's', drag: box, red: [{ x: 100, y: 160 }, { x: 260, y: 160 }], untouched: [{ x: 60, y: 160 }], adds: false, inProgress: true, opensForm: true },
  { tool: 'text', key: 't', drag: [{ x: 100, y: 100 }], untouched: [{ x: 100, y: 100 }, { x: 140, y: 110 }], adds: false, opensForm: true },
  { tool: 'select', key: 'v', drag: box, untouched: [{ x: 100, y: 130 }, { x: 180, y: 164 }], adds: false },
  { tool: 'crop', key: 'c', drag: box, untouched: [{ x: 100, y: 130 }, { x: 180, y: 164 }], adds: false },
];

test.describe('drawing on the picture', () => {
  for (const c of cases) {
    test(`the ${c.tool} tool`, async ({ page }) => {
      const errors = await openCapture(page, shot);
      await page.keyboard.press(c.key);
      const picture = await pictureOnPage(page, shot.width);
      await dragOnPicture(page, picture, c.drag);
      await expect(editorStage(page)).toHaveAttribute('data-annotation-count', c.adds ? '1' : '0');
      if (c.adds && !c.inProgress) await deselect(page);
      const form = page.getByRole('form', { name: 'Text' });
      if (c.opensForm) {
        // The form floats over the canvas; what is checked here is the canvas beneath it.
        await expect(form).toBeVisible();
        await form.evaluate((element) => { (element as HTMLElement).style.visibility = 'hidden'; });
      } else {
        await expect(form).toHaveCount(0);
      }

      const seen = await stageShot(page);
      for (const p of c.red ?? []) expect(colourOnPicture(seen, picture, p), `red at ${JSON.stringify(p)}`).toEqual(RED);
      for (const p of c.untouched ?? []) expect(colourOnPicture(seen, picture, p), `picture at ${JSON.stringify(p)}`).toEqual(stripeAt(p.x));
      for (const p of c.grey ?? []) expect(isGrey(colourOnPicture(seen, picture, p)), `filtered at ${JSON.stringify(p)}`).toBe(true);
      expect(errors).toEqual([]);
    });
  }

  test('the highlight tool lays its yellow over the picture at 30 %', async ({ page }) => {
    await openCapture(page, shot);
    await page.keyboard.press('i');
    const picture = await pictureOnPage(page, shot.width);
    await dragOnPicture(page, picture, box);
    await deselect(page);
    const seen = await stageShot(page);
    const blend = (under: Rgba) => [234, 179, 8].map((c, i) => 0.3 * c + 0.7 * (under[i] ?? 0));
    for (const p of [{ x: 124, y: 160 }, { x: 132, y: 160 }, { x: 252, y: 210 }]) {
      const [r, g, b] = colourOnPicture(seen, picture, p);
      const expected = blend(stripeAt(p.x));
      // Blending rounds each channel once.
      [r, g, b].forEach((value, i) => expect(Math.abs(value - (expected[i] ?? 0))).toBeLessThanOrEqual(1));
    }
    expect(colourOnPicture(seen, picture, { x: 84, y: 160 })).toEqual(stripeAt(84));
  });

  test('the hand tool pans the view and draws nothing', async ({ page }) => {
    await openCapture(page, shot);
    await page.getByRole('button', { name: 'Zoom in' }).click();
    await page.getByRole('button', { name: 'Zoom in' }).click();
    await page.keyboard.press('h');
    const before = await pictureOnPage(page, shot.width);
    // Mouse events carry whole pixels, so the drag is made of whole pixels.
    const start = toPage(before, { x: 300, y: 200 });
    await page.mouse.move(Math.round(start.x), Math.round(start.y));
    await page.mouse.down();
    await page.mouse.move(Math.round(start.x) - 58, Math.round(start.y) - 44, { steps: 6 });
    await page.mouse.up();
    const after = await pictureOnPage(page, shot.width);
    expect({ dx: after.left - before.left, dy: after.top - before.top }).toEqual({ dx: -58, dy: -44 });
    await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '0');
  });
});
