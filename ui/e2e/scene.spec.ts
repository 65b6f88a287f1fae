import { expect, test, type Page } from '@playwright/test';
import type { Annotation } from '../src/editor/types.ts';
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
