import { expect, test, type Page } from '@playwright/test';
import { colourOnPicture, dragOnPicture, editorStage, openCapture, pictureOnPage, stageShot, toPage, type PictureOnPage, type Point, type Rgba, type StageShot } from './editorCanvas.ts';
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
/** Black, white and greys have no hue; the red text and frames have. */
const isInk = ([r, g, b]: Rgba) => r !== g || g !== b;

/** What the stage shows at picture points. */
interface Shown {
  /** The annotation's stroke colour. */
  red?: Point[];
  /** The picture as it was. */
  untouched?: Point[];
  /** A filtered copy of the stripes. */
  grey?: Point[];
  /** A bubble's white body over a black stripe. */
  white?: Point[];
}

/** [left, top, right, bottom) in picture pixels. */
type Box = [number, number, number, number];

/**
 * Where a text's ink lies: every coloured pixel within `scan` lies within `outer`, and together they
 * reach over `inner`; the glyphs' cores are drawn solid in the text colour.
 */
interface Ink {
  scan: Box;
  outer: Box;
  inner: Box;
}

interface FormCase {
  /** What the canvas beneath the open form shows, before any text is applied. */
  beneath: Shown;
  /** How the typed text is applied. */
  apply: 'keys' | 'button';
}

interface ToolCase extends Shown {
  tool: string;
  key: string;
  drag: Point[];
  /** Whether the gesture, its text applied where it opens the text form, keeps an annotation. */
  adds: boolean;
  /** The release opens the text form, where the test types its text. */
  form?: FormCase;
  ink?: Ink;
}

const TYPED = 'Hello';

const box = [{ x: 100, y: 100 }, { x: 260, y: 220 }];
const across = [{ x: 100, y: 164 }, { x: 180, y: 164 }, { x: 260, y: 164 }];
// Inside the box's frame, clear of its stroke.
const withinFrame: Box = [106, 106, 254, 214];
const cases: ToolCase[] = [
  { tool: 'rectangle', key: 'r', drag: box, red: [{ x: 100, y: 130 }, { x: 260, y: 190 }, { x: 140, y: 100 }], untouched: [{ x: 180, y: 164 }, { x: 60, y: 164 }], adds: true },
  { tool: 'ellipse', key: 'e', drag: box, red: [{ x: 100, y: 160 }, { x: 260, y: 160 }], untouched: [{ x: 180, y: 160 }, { x: 108, y: 108 }], adds: true },
  { tool: 'arrow', key: 'a', drag: across, red: [{ x: 140, y: 164 }, { x: 220, y: 164 }], untouched: [{ x: 180, y: 180 }], adds: true },
  { tool: 'line', key: 'l', drag: across, red: [{ x: 140, y: 164 }, { x: 220, y: 164 }], untouched: [{ x: 180, y: 180 }, { x: 300, y: 164 }], adds: true },
  { tool: 'freehand', key: 'f', drag: across, red: [{ x: 140, y: 164 }, { x: 220, y: 164 }], untouched: [{ x: 180, y: 180 }], adds: true },
  { tool: 'step', key: 'n', drag: [{ x: 100, y: 100 }], red: [{ x: 114, y: 100 }, { x: 86, y: 100 }], untouched: [{ x: 124, y: 100 }], adds: true },
  { tool: 'blur', key: 'b', drag: box, grey: [{ x: 180, y: 160 }, { x: 124, y: 124 }], untouched: [{ x: 84, y: 160 }, { x: 276, y: 160 }], adds: true },
  { tool: 'pixelate', key: 'p', drag: box, grey: [{ x: 180, y: 160 }, { x: 124, y: 124 }], untouched: [{ x: 84, y: 160 }, { x: 276, y: 160 }], adds: true },
  {
    // A frame without fill, its text in the middle of the box.
    tool: 'textbox',
    key: 'x',
    drag: box,
    form: { beneath: { red: [{ x: 100, y: 130 }, { x: 140, y: 220 }], untouched: [{ x: 60, y: 130 }] }, apply: 'button' },
    red: [{ x: 100, y: 130 }, { x: 140, y: 220 }, { x: 260, y: 190 }, { x: 180, y: 100 }],
    untouched: [{ x: 60, y: 130 }, { x: 116, y: 200 }],
    ink: { scan: withinFrame, outer: [130, 146, 230, 174], inner: [165, 156, 195, 164] },
    adds: true,
  },
  {
    // A white body with its text at the top left, 12 in, and its tail's tip 40 below the box.
    tool: 'speech',
    key: 's',
    drag: box,
    form: { beneath: { red: [{ x: 100, y: 160 }, { x: 260, y: 160 }], untouched: [{ x: 60, y: 160 }] }, apply: 'keys' },
    red: [{ x: 100, y: 160 }, { x: 260, y: 160 }, { x: 149, y: 258 }],
    white: [{ x: 196, y: 190 }, { x: 230, y: 120 }],
    untouched: [{ x: 60, y: 160 }, { x: 180, y: 264 }],
    ink: { scan: withinFrame, outer: [112, 112, 192, 136], inner: [116, 120, 160, 128] },
    adds: true,
  },
  {
    // One line from the click, 2 in, 20 high at 1.2 line height.
    tool: 'text',
    key: 't',
    drag: [{ x: 100, y: 100 }],
    form: { beneath: { untouched: [{ x: 100, y: 100 }, { x: 140, y: 110 }] }, apply: 'keys' },
    untouched: [{ x: 100, y: 100 }, { x: 140, y: 140 }, { x: 60, y: 110 }],
    ink: { scan: [60, 60, 400, 200], outer: [102, 102, 182, 126], inner: [106, 110, 150, 118] },
    adds: true,
  },
  { tool: 'select', key: 'v', drag: box, untouched: [{ x: 100, y: 130 }, { x: 180, y: 164 }], adds: false },
  { tool: 'crop', key: 'c', drag: box, untouched: [{ x: 100, y: 130 }, { x: 180, y: 164 }], adds: false },
];

function expectShown(seen: StageShot, picture: PictureOnPage, shown: Shown, when: string) {
  const at = (p: Point) => colourOnPicture(seen, picture, p);
  for (const p of shown.red ?? []) expect(at(p), `${when}: red at ${JSON.stringify(p)}`).toEqual(RED);
  for (const p of shown.untouched ?? []) expect(at(p), `${when}: picture at ${JSON.stringify(p)}`).toEqual(stripeAt(p.x));
  for (const p of shown.grey ?? []) expect(isGrey(at(p)), `${when}: filtered at ${JSON.stringify(p)}`).toBe(true);
  for (const p of shown.white ?? []) {
    expect(stripeAt(p.x), `${when}: a black stripe under ${JSON.stringify(p)}`).toEqual(BLACK);
    expect(at(p), `${when}: white at ${JSON.stringify(p)}`).toEqual(WHITE);
  }
}

/** The box of the coloured pixels within `scan`, and how many of them are exactly the text colour. */
function inkWithin(seen: StageShot, picture: PictureOnPage, [left, top, right, bottom]: Box): { box: Box | null; solid: number } {
  let box: Box | null = null;
  let solid = 0;
  for (let y = top; y < bottom; y++) {
    for (let x = left; x < right; x++) {
      const colour = colourOnPicture(seen, picture, { x: x + 0.5, y: y + 0.5 });
      if (!isInk(colour)) continue;
      if (colour.every((v, i) => v === RED[i])) solid++;
      box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x + 1), Math.max(box[3], y + 1)] : [x, y, x + 1, y + 1];
    }
  }
  return { box, solid };
}

function expectInk(seen: StageShot, picture: PictureOnPage, ink: Ink) {
  const { box: found, solid } = inkWithin(seen, picture, ink.scan);
  const [l, t, r, b] = found ?? [0, 0, 0, 0];
  const [ol, ot, or, ob] = ink.outer;
  const [il, it, ir, ib] = ink.inner;
  expect(found, 'the text is drawn').not.toBeNull();
  expect([l >= ol && l <= il, t >= ot && t <= it, r <= or && r >= ir, b <= ob && b >= ib], `text ink at ${JSON.stringify(found)}`).toEqual([true, true, true, true]);
  expect(solid, 'pixels in the text colour').toBeGreaterThanOrEqual(100);
}

test.describe('drawing on the picture', () => {
  for (const c of cases) {
    test(`the ${c.tool} tool`, async ({ page }) => {
      const errors = await openCapture(page, shot);
      await page.keyboard.press(c.key);
      const picture = await pictureOnPage(page, shot.width);
      await dragOnPicture(page, picture, c.drag);
      const form = page.getByRole('form', { name: 'Text' });
      if (c.form) {
        await expect(form).toBeVisible();
        await expect(editorStage(page)).toHaveAttribute('data-annotation-count', '0');
        // The form floats over the canvas; what is checked here is the canvas beneath it.
        await form.evaluate((element) => { (element as HTMLElement).style.opacity = '0'; });
        expectShown(await stageShot(page), picture, c.form.beneath, 'form open');
        await form.evaluate((element) => { (element as HTMLElement).style.opacity = ''; });

        const field = form.getByRole('textbox');
        await field.pressSequentially(TYPED);
        if (c.form.apply === 'keys') await field.press('Control+Enter');
        else await form.getByRole('button', { name: 'Apply text' }).click();
      }
      await expect(form).toHaveCount(0);
      await expect(editorStage(page)).toHaveAttribute('data-annotation-count', c.adds ? '1' : '0');
      if (c.adds) await deselect(page);

      const seen = await stageShot(page);
      expectShown(seen, picture, c, 'drawn');
      if (c.ink) expectInk(seen, picture, c.ink);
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
