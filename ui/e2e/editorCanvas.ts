import { expect, type Page } from '@playwright/test';
import { deliverCapture, openMainPage, type HostPicture } from './mainPageHost.ts';
import { decodePng, type DecodedPng } from './pngFixture.ts';

export type Rgba = [number, number, number, number];
export interface Point {
  x: number;
  y: number;
}

/** Where the picture lies on the page: its top-left corner and page pixels per picture pixel. */
export interface PictureOnPage {
  left: number;
  top: number;
  scale: number;
}

declare global {
  interface Window {
    Konva?: { stages: KonvaStageLike[] };
  }
}
interface KonvaStageLike {
  container(): HTMLElement;
  find(selector: string): { getClientRect(config?: object): { x: number; y: number; width: number; height: number } }[];
}

export const editorStage = (page: Page) => page.getByTestId('editor-stage');

/** Opens the main page and delivers a capture, ready once the stage shows its picture. */
export async function openCapture(page: Page, shot: HostPicture): Promise<string[]> {
  const errors = await openMainPage(page);
  await deliverCapture(page, shot);
  await expect(editorStage(page)).toHaveAttribute('data-picture-width', String(shot.width));
  return errors;
}

/** The picture's place on the page, read from the stage's "capture-surface" node. */
export async function pictureOnPage(page: Page, pictureWidth: number): Promise<PictureOnPage> {
  return page.evaluate((width) => {
    const stage = window.Konva?.stages.find((s) => s.container().isConnected);
    const surface = stage?.find('.capture-surface')[0];
    if (!stage || !surface) throw new Error('no picture on the stage');
    const rect = surface.getClientRect({ skipShadow: true, skipStroke: true });
    const box = stage.container().getBoundingClientRect();
    return { left: box.left + rect.x, top: box.top + rect.y, scale: rect.width / width };
  }, pictureWidth);
}

export function toPage(picture: PictureOnPage, point: Point): Point {
  return { x: picture.left + point.x * picture.scale, y: picture.top + point.y * picture.scale };
}

/** Presses at the first picture point, moves through the others and releases. */
export async function dragOnPicture(page: Page, picture: PictureOnPage, points: Point[], steps = 8) {
  const [first, ...rest] = points.map((p) => toPage(picture, p));
  if (!first) return;
  await page.mouse.move(first.x, first.y);
  await page.mouse.down();
  for (const p of rest) await page.mouse.move(p.x, p.y, { steps });
  await page.mouse.up();
}

/** A screenshot of what the stage shows, with the page position of its top-left pixel. */
export interface StageShot extends DecodedPng {
  left: number;
  top: number;
}

export async function stageShot(page: Page): Promise<StageShot> {
  const stage = editorStage(page);
  const box = await stage.boundingBox();
  if (!box) throw new Error('the stage is not shown');
  const png = await stage.screenshot({ animations: 'disabled', caret: 'hide' });
  return { ...decodePng(png), left: box.x, top: box.y };
}

/** The colour of the screen pixel that covers a page point. */
export function pixelAt(shot: StageShot, point: Point): Rgba {
  const x = Math.floor(point.x - shot.left);
  const y = Math.floor(point.y - shot.top);
  if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) throw new Error(`(${point.x}, ${point.y}) is outside the stage`);
  const i = (y * shot.width + x) * 4;
  return [shot.data[i] ?? 0, shot.data[i + 1] ?? 0, shot.data[i + 2] ?? 0, shot.data[i + 3] ?? 0];
}

/** The colour of a picture point as the screen shows it. */
export const colourOnPicture = (shot: StageShot, picture: PictureOnPage, point: Point) => pixelAt(shot, toPage(picture, point));

/** The page position of the middle of one of the transform handles ("bottom-right", "rotater" …). */
export async function handleOnPage(page: Page, handle: string): Promise<Point> {
  return page.evaluate((name) => {
    const stage = window.Konva?.stages.find((s) => s.container().isConnected);
    const anchor = stage?.find(`.${name}`)[0];
    if (!stage || !anchor) throw new Error(`no ${name} handle on the stage`);
    const rect = anchor.getClientRect();
    const box = stage.container().getBoundingClientRect();
    return { x: box.left + rect.x + rect.width / 2, y: box.top + rect.y + rect.height / 2 };
  }, handle);
}

/** Drags in whole page pixels, as mouse events carry them, by (dx, dy). */
export async function dragBy(page: Page, from: Point, dx: number, dy: number, steps = 8) {
  const x = Math.round(from.x);
  const y = Math.round(from.y);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps });
  await page.mouse.up();
}
