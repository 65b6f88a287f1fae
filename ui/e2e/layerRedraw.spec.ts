import { expect, test, type Page } from '@playwright/test';
import { editorStage, openCapture, pictureOnPage, toPage, type PictureOnPage, type Point, type Rgba } from './editorCanvas.ts';
import { stripedPngBase64 } from './pngFixture.ts';

// The stage's layers clear only where they drew last. Whatever the gesture, each layer's canvas
// must hold exactly what a whole redraw of it paints: no pixel of an earlier frame left behind.
const BLACK: Rgba = [0, 0, 0, 255];
const WHITE: Rgba = [255, 255, 255, 255];
const shot = { png: stripedPngBase64(640, 400, BLACK, WHITE, 8), width: 640, height: 400 };

/** For each layer that differs from a whole redraw of it: its place and how many pixels differ. */
async function staleLayers(page: Page): Promise<string[]> {
  return page.evaluate(async () => {
    // Whatever the last event asked for is drawn by the second frame.
    await new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
    interface LayerLike {
      getCanvas(): { _canvas: HTMLCanvasElement; getPixelRatio(): number };
      toCanvas(config: object): HTMLCanvasElement;
    }
    const konva = (window as unknown as { Konva: { stages: { container(): HTMLElement; width(): number; height(): number; getLayers(): LayerLike[] }[] } }).Konva;
    const stage = konva.stages.find((s) => s.container().isConnected);
    if (!stage) return ['no stage'];
    const pixels = (canvas: HTMLCanvasElement) => canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    const faults: string[] = [];
    stage.getLayers().forEach((layer, index) => {
      const own = layer.getCanvas();
      const whole = layer.toCanvas({ x: 0, y: 0, width: stage.width(), height: stage.height(), pixelRatio: own.getPixelRatio() });
      const shown = pixels(own._canvas);
      const redrawn = pixels(whole);
      if (shown.length !== redrawn.length) {
        faults.push(`layer ${index}: ${own._canvas.width}x${own._canvas.height} against ${whole.width}x${whole.height}`);
        return;
      }
      let wrong = 0;
      for (let i = 0; i < shown.length; i += 4) {
        if (shown[i] !== redrawn[i] || shown[i + 1] !== redrawn[i + 1] || shown[i + 2] !== redrawn[i + 2] || shown[i + 3] !== redrawn[i + 3]) wrong++;
      }
      if (wrong > 0) faults.push(`layer ${index}: ${wrong} pixels differ`);
    });
    return faults;
  });
}

async function press(page: Page, picture: PictureOnPage, point: Point) {
  const at = toPage(picture, point);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
}

async function moveTo(page: Page, picture: PictureOnPage, point: Point) {
  const at = toPage(picture, point);
  await page.mouse.move(at.x, at.y, { steps: 6 });
}

/** A drag that reaches far out and comes back short: what the far frames drew must go. */
async function outAndBack(page: Page, picture: PictureOnPage, from: Point, far: Point, back: Point, step: string) {
  await press(page, picture, from);
  await moveTo(page, picture, far);
  await moveTo(page, picture, back);
  expect(await staleLayers(page), `${step}, still held`).toEqual([]);
  await page.mouse.up();
  expect(await staleLayers(page), `${step}, released`).toEqual([]);
}

test('each layer of the stage shows what a whole redraw of it paints, through drawing, moving, deleting and zooming', async ({ page }) => {
  const errors = await openCapture(page, shot);
  const picture = await pictureOnPage(page, shot.width);
  const count = (n: number) => expect(editorStage(page)).toHaveAttribute('data-annotation-count', String(n));

  const tools: [string, string][] = [
    ['a', 'arrow'],
    ['r', 'rectangle'],
    ['e', 'ellipse'],
    ['f', 'freehand'],
    ['b', 'blur'],
    ['p', 'pixelate'],
    ['i', 'highlight'],
  ];
  for (const [index, [key, tool]] of tools.entries()) {
    await page.keyboard.press(key);
    const y = 40 + index * 48;
    await outAndBack(page, picture, { x: 40, y }, { x: 600, y: y + 200 }, { x: 160, y: y + 24 }, tool);
    await count(index + 1);
  }
  // A speech bubble, with its shadow, stays in the drawing layer while its text form is open.
  await page.keyboard.press('s');
  await outAndBack(page, picture, { x: 420, y: 120 }, { x: 630, y: 390 }, { x: 560, y: 200 }, 'speech bubble');
  const form = page.getByRole('form', { name: 'Text' });
  await form.getByRole('textbox').pressSequentially('Hi');
  await form.getByRole('textbox').press('Control+Enter');
  await expect(form).toHaveCount(0);
  await count(tools.length + 1);
  expect(await staleLayers(page), 'speech bubble applied').toEqual([]);

  // A step marker is a click.
  await page.keyboard.press('n');
  await press(page, picture, { x: 400, y: 40 });
  await page.mouse.up();
  await count(tools.length + 2);
  expect(await staleLayers(page), 'step').toEqual([]);

  // The step is selected; the arrow is picked and dragged far and back, between the layers.
  await page.keyboard.press('v');
  await outAndBack(page, picture, { x: 100, y: 52 }, { x: 500, y: 360 }, { x: 300, y: 200 }, 'arrow moved');
  await page.keyboard.press('Delete');
  await count(tools.length + 1);
  expect(await staleLayers(page), 'arrow deleted').toEqual([]);

  // The view moves under the layers: what was drawn where the shapes lay before must go.
  const zoom = await editorStage(page).getAttribute('data-zoom');
  await page.getByRole('button', { name: 'Zoom in' }).click();
  await expect(editorStage(page)).not.toHaveAttribute('data-zoom', zoom!);
  expect(await staleLayers(page), 'zoomed in').toEqual([]);
  await page.getByRole('button', { name: 'Zoom out' }).click();
  await page.getByRole('button', { name: 'Zoom out' }).click();
  expect(await staleLayers(page), 'zoomed out').toEqual([]);

  // Zoomed far in, a thick arrow's pointed head reaches well past its stroke's box, and more the
  // larger it is drawn: what its far frames drew must go too.
  await page.getByRole('toolbar', { name: 'Editor' }).getByTitle('Stroke settings').click();
  await page.getByRole('toolbar', { name: 'Editor' }).getByRole('button', { name: '8px' }).click();
  await page.keyboard.press('Escape');
  await page.keyboard.press('a');
  const zoomIn = page.getByRole('button', { name: 'Zoom in' });
  while (Number(await editorStage(page).getAttribute('data-zoom')) < 8) await zoomIn.click();
  const box = (await editorStage(page).boundingBox())!;
  const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(middle.x - 40, middle.y - 40);
  await page.mouse.down();
  await page.mouse.move(middle.x + 200, middle.y + 120, { steps: 6 });
  await page.mouse.move(middle.x - 10, middle.y - 40, { steps: 6 });
  expect(await staleLayers(page), 'thick arrow at 800 %, still held').toEqual([]);
  await page.mouse.up();
  expect(await staleLayers(page), 'thick arrow at 800 %, released').toEqual([]);
  expect(errors).toEqual([]);
});

/** Pixels of the stage's export against the canvas library's own, one canvas per layer: how many differ, and by how much at most. */
async function exportAgainstLibrary(page: Page, pixelRatio: number) {
  return page.evaluate((ratio) => {
    interface StageLike {
      container(): HTMLElement;
      find(selector: string): { getClientRect(config?: object): { x: number; y: number; width: number; height: number } }[];
      toCanvas(config: object): HTMLCanvasElement;
    }
    const konva = (window as unknown as { Konva: { stages: StageLike[]; Stage: { prototype: { _toKonvaCanvas(config: object): { _canvas: HTMLCanvasElement } } } } }).Konva;
    const stage = konva.stages.find((s) => s.container().isConnected)!;
    const area = stage.find('.capture-surface')[0]!.getClientRect({ skipShadow: true, skipStroke: true });
    const config = { ...area, pixelRatio: ratio };
    const ours = stage.toCanvas(config);
    const theirs = konva.Stage.prototype._toKonvaCanvas.call(stage, config)._canvas;
    const pixels = (canvas: HTMLCanvasElement) => canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    const a = pixels(ours);
    const b = pixels(theirs);
    let differ = 0;
    let most = 0;
    for (let i = 0; i < a.length; i += 4) {
      let pixel = 0;
      for (let k = 0; k < 4; k++) pixel = Math.max(pixel, Math.abs(a[i + k]! - b[i + k]!));
      if (pixel === 0) continue;
      differ++;
      most = Math.max(most, pixel);
    }
    return { size: `${ours.width}x${ours.height}`, librarySize: `${theirs.width}x${theirs.height}`, differ, most };
  }, pixelRatio);
}

test('an export draws every layer onto one canvas and gives what one canvas per layer gives', async ({ page }) => {
  const errors = await openCapture(page, shot);
  const picture = await pictureOnPage(page, shot.width);
  const drawings: [string, Point, Point][] = [
    ['i', { x: 40, y: 40 }, { x: 300, y: 120 }],
    ['a', { x: 60, y: 200 }, { x: 600, y: 60 }],
    ['b', { x: 320, y: 160 }, { x: 460, y: 260 }],
    ['p', { x: 480, y: 160 }, { x: 620, y: 260 }],
    ['f', { x: 40, y: 380 }, { x: 300, y: 300 }],
    ['e', { x: 100, y: 260 }, { x: 220, y: 340 }],
  ];
  for (const [index, [key, from, to]] of drawings.entries()) {
    await page.keyboard.press(key);
    await press(page, picture, from);
    await moveTo(page, picture, to);
    await page.mouse.up();
    await expect(editorStage(page)).toHaveAttribute('data-annotation-count', String(index + 1));
  }
  // The last one stays selected: its handles are on the page and in neither export.
  // Where a see-through edge or the highlight lies over the picture, a blend straight onto the
  // picture rounds once where a blend of a layer's own canvas rounds twice: a level or two. A
  // layer left out, a shadow let in or a shift by a pixel differs by far more.
  for (const ratio of [1 / picture.scale, 0.5, 2 / picture.scale]) {
    const compared = await exportAgainstLibrary(page, ratio);
    expect(compared.size, `size at ${ratio}`).toBe(compared.librarySize);
    expect(compared.most, `largest difference at ${ratio}`).toBeLessThanOrEqual(2);
  }
  // A layer whose node blends otherwise than painting over keeps a canvas of its own: its blend
  // must not reach the picture beneath.
  await page.evaluate(() => {
    interface NodeLike {
      getClassName(): string;
      globalCompositeOperation(value: string): void;
    }
    const konva = (window as unknown as { Konva: { stages: { container(): HTMLElement; getLayers(): { find(selector: string): NodeLike[] }[] }[] } }).Konva;
    const stage = konva.stages.find((s) => s.container().isConnected)!;
    const arrow = stage.getLayers()[1]!.find('Arrow')[0]!;
    arrow.globalCompositeOperation('xor');
  });
  for (const ratio of [1 / picture.scale, 0.37]) {
    const compared = await exportAgainstLibrary(page, ratio);
    expect(compared.size, `size at ${ratio}, blending`).toBe(compared.librarySize);
    expect(compared.most, `largest difference at ${ratio}, blending`).toBeLessThanOrEqual(2);
  }
  expect(errors).toEqual([]);
});
