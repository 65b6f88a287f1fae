import { expect, test, type Page } from '@playwright/test';
import type { Annotation } from '../src/shared/annotation/types.ts';
import type { SceneSetup } from './harness/SceneHarness.tsx';
import type { StagePixels } from './harness/scene.tsx';
import { picturePixel, type PictureKind } from './harness/scenePicture.ts';

// The scene pieces on a bare stage, on a high-density display so a filter measured in screen
// pixels instead of picture pixels would show.
test.use({ deviceScaleFactor: 2, viewport: { width: 800, height: 500 } });

const ORIGIN = { x: 50, y: 40 };

async function show(page: Page, setup: Partial<SceneSetup> & Pick<SceneSetup, 'annotations'>): Promise<void> {
  const full: SceneSetup = { picture: { kind: 'white', width: 400, height: 300 }, origin: ORIGIN, view: { scale: 1, x: 0, y: 0 }, ...setup };
  await page.evaluate((s) => window.__scene.show(s), full);
}
const WHITE = { width: 400, height: 300 };
/** The picture's area at pixel ratio 1, with a margin of 20. */
const PICTURE_AREA = { x: ORIGIN.x - 20, y: ORIGIN.y - 20, width: WHITE.width + 40, height: WHITE.height + 40 };
interface Pixels extends Omit<StagePixels, 'base64'> {
  data: Uint8Array;
}
async function pixels(page: Page, ratio: number, area = PICTURE_AREA): Promise<Pixels> {
  const { base64, ...rest } = await page.evaluate(([r, at]) => window.__scene.pixels(r, at), [ratio, area] as const);
  return { ...rest, data: new Uint8Array(Buffer.from(base64, 'base64')) };
}
/** The pixel at stage output coordinates (x, y). */
const pixelAt = (p: Pixels, x: number, y: number): number[] => {
  const i = ((y - p.top) * p.width + (x - p.left)) * 4;
  return Array.from(p.data.subarray(i, i + 4));
};
/** The picture pixel under a stage pixel at pixel ratio 1, or white off the picture. */
const sourceAt = (kind: PictureKind, size: { width: number; height: number }, x: number, y: number) => {
  const px = x - ORIGIN.x;
  const py = y - ORIGIN.y;
  return px >= 0 && py >= 0 && px < size.width && py < size.height ? picturePixel(kind, px, py) : [0, 0, 0, 0];
};

const samePixel = (a: number[], b: number[]) => a.every((v, i) => v === b[i]);

/** [left, top, right, bottom) of the pixels that differ from the white picture, in picture coordinates. */
function inkBox(p: Pixels): [number, number, number, number] | null {
  let box: [number, number, number, number] | null = null;
  for (let y = p.top; y < p.top + p.height; y++) {
    for (let x = p.left; x < p.left + p.width; x++) {
      if (samePixel(pixelAt(p, x, y), sourceAt('white', WHITE, x, y))) continue;
      const [lx, ly] = [x - ORIGIN.x, y - ORIGIN.y];
      box = box ? [Math.min(box[0], lx), Math.min(box[1], ly), Math.max(box[2], lx + 1), Math.max(box[3], ly + 1)] : [lx, ly, lx + 1, ly + 1];
    }
  }
  return box;
}

let pageErrors: string[] = [];
test.beforeEach(async ({ page }) => {
  pageErrors = [];
  page.on('pageerror', (err) => pageErrors.push(err.message));
  await page.goto('/harness/scene.html');
  await page.waitForFunction(() => window.__scene !== undefined);
});
test.afterEach(() => expect(pageErrors).toEqual([]));

/** The ink lies within `outer` and covers `inner` (the same box where the drawing is exact); `dark` is a point drawn in the stroke colour. */
type Ink = { outer: [number, number, number, number]; inner?: [number, number, number, number]; dark?: [number, number] };
const a = (fields: Partial<Annotation> & Pick<Annotation, 'type'>): Annotation => ({ id: fields.type, x: 0, y: 0, strokeColor: '#000000', strokeWidth: 2, ...fields });

const KINDS: [string, Annotation, Ink][] = [
  ['rectangle drawn up and left', a({ type: 'rectangle', x: 60, y: 60, width: -40, height: -30 }), { outer: [19, 29, 61, 61] }],
  ['highlight', a({ type: 'highlight', x: 100, y: 20, width: 50, height: 20 }), { outer: [100, 20, 150, 40] }],
  ['ellipse', a({ type: 'ellipse', x: 100, y: 100, radiusX: 30, radiusY: 20 }), { outer: [69, 79, 131, 121] }],
  ['line', a({ type: 'line', x: 20, y: 150, points: [20, 150, 120, 150], strokeWidth: 4 }), { outer: [18, 148, 122, 152] }],
  ['freehand', a({ type: 'freehand', x: 20, y: 170, points: [20, 170, 60, 170, 100, 170], strokeWidth: 4 }), { outer: [18, 168, 102, 172] }],
  ['arrow', a({ type: 'arrow', x: 20, y: 200, points: [20, 200, 120, 200] }), { outer: [19, 192, 124, 208], inner: [20, 195, 121, 205] }],
  ['text', a({ type: 'text', x: 200, y: 20, width: 150, text: 'Hello' }), { outer: [200, 20, 350, 50], inner: [206, 32, 230, 38] }],
  ['text box', a({ type: 'textbox', x: 200, y: 60, width: 120, height: 50, text: 'Box' }), { outer: [199, 59, 321, 111] }],
  ['speech bubble', a({ type: 'speech', x: 200, y: 130, width: 120, height: 60, text: 'Hi' }), { outer: [188, 118, 332, 225], inner: [200, 130, 320, 212], dark: [222, 208] }],
  ['numbered step', a({ type: 'step', x: 60, y: 250, radius: 20, strokeColor: '#ff0000', stepNumber: 3 }), { outer: [39, 229, 81, 271] }],
];

test('each kind draws at its place, the same as preview and as editable node', async ({ page }) => {
  test.setTimeout(120_000);
  for (const [name, annotation, ink] of KINDS) {
    await show(page, { preview: [annotation], annotations: [] });
    const preview = inkBox(await pixels(page, 1));
    await show(page, { annotations: [annotation] });
    const drawn = await pixels(page, 1);
    const node = inkBox(drawn);
    // The bubble's tail reaches its default tip below the body, beyond its shadow.
    if (ink.dark) expect(pixelAt(drawn, ORIGIN.x + ink.dark[0], ORIGIN.y + ink.dark[1])[0], name).toBeLessThan(128);
    expect(node, name).toEqual(preview);
    const [l, t, r, b] = node ?? [0, 0, 0, 0];
    const [ol, ot, or, ob] = ink.outer;
    const [il, it, ir, ib] = ink.inner ?? ink.outer;
    expect([l >= ol && l <= il, t >= ot && t <= it, r <= or && r >= ir, b <= ob && b >= ib], `${name}: ${JSON.stringify(node)}`).toEqual([true, true, true, true]);
  }
});

const PATTERN = { width: 300, height: 200 };
const patternScene = (annotations: Annotation[], view = { scale: 1, x: 0, y: 0 }) => ({
  picture: { kind: 'pattern' as const, ...PATTERN },
  view,
  annotations,
});

/**
 * Expected pixelated value of a copy pixel (i, j) of an area whose copy pixel maps to the picture
 * pixel `at(i, j)`: the mean of its 12 × 12 block, counted from the copy's corner.
 */
function pixelated(i: number, j: number, size: { width: number; height: number }, at: (i: number, j: number) => [number, number]): number[] {
  const sums = [0, 0, 0, 0];
  let count = 0;
  const bi = Math.floor(i / 12) * 12;
  const bj = Math.floor(j / 12) * 12;
  for (let u = bi; u < Math.min(bi + 12, size.width); u++) {
    for (let v = bj; v < Math.min(bj + 12, size.height); v++) {
      const [x, y] = at(u, v);
      picturePixel('pattern', x, y).forEach((value, c) => (sums[c] = (sums[c] ?? 0) + value));
      count++;
    }
  }
  return sums.map((sum) => Math.round(sum / count));
}

/** Compares every pixel of the picture's area with what it must show; answers the mismatches. */
function mismatches(p: Pixels, expected: (x: number, y: number) => number[] | 'differs'): string[] {
  const wrong: string[] = [];
  for (let y = p.top; y < p.top + p.height; y++) {
    for (let x = p.left; x < p.left + p.width; x++) {
      const shown = pixelAt(p, x, y);
      const want = expected(x - ORIGIN.x, y - ORIGIN.y);
      const ok = want === 'differs' ? !samePixel(shown, sourceAt('pattern', PATTERN, x, y)) : samePixel(shown, want);
      if (!ok && wrong.length < 5) wrong.push(`(${x - ORIGIN.x}, ${y - ORIGIN.y}) shows ${shown.join(',')}`);
    }
  }
  return wrong;
}
const source = (x: number, y: number) => sourceAt('pattern', PATTERN, x + ORIGIN.x, y + ORIGIN.y);
const inBox = (x: number, y: number, [l, t, r, b]: number[]) => x >= (l ?? 0) && x < (r ?? 0) && y >= (t ?? 0) && y < (b ?? 0);

test('a blur or pixelate area hides exactly the picture under its box', async ({ page }) => {
  const box = { x: 100, y: 50, width: 60, height: 40 };
  const area = [100, 50, 160, 90];
  await show(page, patternScene([{ id: 'b', type: 'blur', ...box }]));
  expect(mismatches(await pixels(page, 1), (x, y) => (inBox(x, y, area) ? 'differs' : source(x, y)))).toEqual([]);

  await show(page, patternScene([{ id: 'p', type: 'pixelate', ...box }]));
  const blocks = (x: number, y: number) => pixelated(x - 100, y - 50, box, (i, j) => [100 + i, 50 + j]);
  expect(mismatches(await pixels(page, 1), (x, y) => (inBox(x, y, area) ? blocks(x, y) : source(x, y)))).toEqual([]);
});

test('a turned pixelate area hides the pixels under its turned outline, in blocks of 12 picture pixels', async ({ page }) => {
  // Turned a quarter back about its corner, the box lies on the picture though its unturned box
  // reaches off the bottom edge.
  const area = { id: 'p', type: 'pixelate', x: 150, y: 190, width: 100, height: 60, rotation: -90 };
  const size = { width: 100, height: 60 };
  // Copy pixel (i, j) along the box's width and height lies over picture pixel (150 + j, 189 − i).
  const under = (i: number, j: number): [number, number] => [150 + j, 189 - i];
  const turned = [150, 90, 210, 190];
  await show(page, patternScene([area]));
  expect(mismatches(await pixels(page, 1), (x, y) => (inBox(x, y, turned) ? pixelated(189 - y, x - 150, size, under) : source(x, y)))).toEqual([]);

  // Exported at pixel ratio 2, every block is 24 pixels across and holds the same mean.
  const doubled = await pixels(page, 2, { x: 2 * ORIGIN.x, y: 2 * ORIGIN.y, width: 2 * PATTERN.width, height: 2 * PATTERN.height });
  const centres: string[] = [];
  for (let i = 6; i < 96; i += 12) {
    for (let j = 6; j < 60; j += 12) {
      const [x, y] = under(i, j);
      const shown = pixelAt(doubled, 2 * (ORIGIN.x + x), 2 * (ORIGIN.y + y));
      if (!samePixel(shown, pixelated(i, j, size, under))) centres.push(`block at (${i}, ${j}) shows ${shown.join(',')}`);
    }
  }
  expect(centres).toEqual([]);
});

const logOf = (page: Page) => page.evaluate(() => window.__scene.log.slice());
const clearLog = (page: Page) => page.evaluate(() => window.__scene.log.splice(0));
/** Screen point of a picture point at the view's zoom 2. */
const screen = (x: number, y: number) => ({ x: 2 * (ORIGIN.x + x), y: 2 * (ORIGIN.y + y) });
const ZOOMED = { scale: 2, x: 0, y: 0 };

async function drag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
}

test('a selected annotation is moved, resized, turned and its bubble tip dragged, one patch per gesture', async ({ page }) => {
  const rect: Annotation = { id: 'r', type: 'rectangle', x: 100, y: 100, width: 80, height: 60, strokeColor: '#ff0000', strokeWidth: 2, fillColor: '#00ff00' };
  await show(page, { ...patternScene([rect], ZOOMED), selectedId: 'r' });
  await clearLog(page);
  // 40 × 20 screen pixels at zoom 2 are 20 × 10 picture pixels.
  await drag(page, screen(140, 130), { x: screen(140, 130).x + 40, y: screen(140, 130).y + 20 });
  await expect.poll(() => logOf(page)).toEqual(['start', 'change {"x":120,"y":110}', 'end', 'interaction']);

  // The right handle sits on the box's edge, the stroke included: 121 + 50 − 1 … picture x 201.
  await clearLog(page);
  await drag(page, screen(201, 140), { x: screen(201, 140).x + 82, y: screen(201, 140).y });
  await expect.poll(async () => (await logOf(page)).length).toBe(4);
  const [start, change, end, interaction] = await logOf(page);
  expect([start, end, interaction]).toEqual(['start', 'end', 'interaction']);
  const patch = JSON.parse((change ?? '').replace(/^change /, '')) as Record<string, number>;
  // The box with its stroke grows from 82 to 123 picture pixels; its left edge stays, the stroke
  // scaled with it while pulled.
  const sx = 123 / 82;
  expect(patch.x).toBeCloseTo(119 + sx, 9);
  expect(patch.width).toBeCloseTo(80 * sx, 9);
  expect(patch.height).toBeCloseTo(60, 9);

  // With Shift held a corner keeps the box's proportions.
  await show(page, { ...patternScene([rect], ZOOMED), selectedId: 'r' });
  await clearLog(page);
  await page.keyboard.down('Shift');
  await drag(page, screen(181, 161), { x: screen(181, 161).x + 60, y: screen(181, 161).y + 10 });
  await page.keyboard.up('Shift');
  await expect.poll(async () => (await logOf(page)).length).toBe(4);
  const kept = JSON.parse(((await logOf(page))[1] ?? '').replace(/^change /, '')) as Record<string, number>;
  expect(kept.width).toBeGreaterThan(80);
  expect((kept.width ?? 0) / (kept.height ?? 1)).toBeCloseTo(80 / 60, 9);

  // The rotate handle, 25 screen pixels above the box, turned a quarter round the box's centre.
  await show(page, { ...patternScene([rect], ZOOMED), selectedId: 'r' });
  await clearLog(page);
  const centre = screen(140, 130);
  await drag(page, { x: centre.x, y: screen(0, 99).y - 25 }, { x: centre.x + 87, y: centre.y });
  await expect.poll(async () => (await logOf(page)).length).toBe(4);
  const turned = JSON.parse(((await logOf(page))[1] ?? '').replace(/^change /, '')) as Record<string, number>;
  for (const [key, value] of Object.entries({ x: 170, y: 90, rotation: 90, width: 80, height: 60 })) expect(turned[key], key).toBeCloseTo(value, 6);

  const bubble: Annotation = { id: 's', type: 'speech', x: 20, y: 20, width: 120, height: 60, tailX: 50, tailY: 120, strokeColor: '#000000', strokeWidth: 2, text: 'Hi' };
  await show(page, { ...patternScene([bubble], ZOOMED), selectedId: 's' });
  await clearLog(page);
  await drag(page, screen(50, 120), { x: screen(50, 120).x + 40, y: screen(50, 120).y + 40 });
  await expect.poll(() => logOf(page)).toEqual(['start', 'change {"tailX":70,"tailY":140}', 'end', 'interaction']);
});

test('an annotation removed while it is dragged releases its interaction once and writes nothing', async ({ page }) => {
  const rect: Annotation = { id: 'r', type: 'rectangle', x: 100, y: 100, width: 80, height: 60, strokeColor: '#ff0000', strokeWidth: 2, fillColor: '#00ff00' };
  await show(page, { ...patternScene([rect], ZOOMED), selectedId: 'r' });
  await clearLog(page);
  const from = screen(140, 130);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 30, from.y + 30, { steps: 3 });
  await expect.poll(() => logOf(page)).toEqual(['start']);
  // As an undo would: the record leaves the list mid-drag.
  await page.evaluate(() => window.__scene.setAnnotations([]));
  await expect.poll(() => logOf(page)).toEqual(['start', 'end']);
  await page.mouse.move(from.x + 60, from.y + 60, { steps: 3 });
  await page.mouse.up();
  await page.evaluate(() => new Promise(requestAnimationFrame));
  expect(await logOf(page)).toEqual(['start', 'end']);
});
