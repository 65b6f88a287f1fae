import { expect, test, type Page } from '@playwright/test';
import { editorStage, pixelAt, stageShot } from './editorCanvas.ts';
import { deliverCapture, installMainPageHost, openMainPage, picture } from './mainPageHost.ts';
import { calls, MONITORS, overlayHost, ready } from './overlayPages.ts';

// A chunk is known by a text that only its own code holds.
const CANVAS_LIBRARY = 'Konva warning';
const MAIN_PAGE = 'Capture sidebar';
const QUICK_EDITOR = 'Quick edit';

interface Scripts {
  /** Every script the page fetched, by its text. */
  texts: string[];
  /** How many scripts holding the held text have been asked for and are waiting. */
  held(): number;
  release(): void;
}

/** Records every script the page fetches and holds back those that contain `holdText` until released. */
async function watchScripts(page: Page, holdText: string): Promise<Scripts> {
  const texts: string[] = [];
  let held = 0;
  let release = () => undefined as void;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route('**/assets/*.js', async (route) => {
    const response = await route.fetch();
    const text = await response.text();
    texts.push(text);
    if (text.includes(holdText)) {
      held++;
      await released;
    }
    await route.fulfill({ response, body: text });
  });
  return { texts, held: () => held, release };
}

const fetched = (scripts: Scripts, text: string) => scripts.texts.filter((t) => t.includes(text)).length;

test('the main page paints its title bar, sidebar and empty workspace while the editor canvas still loads, and shows a capture once it has come', async ({ page }) => {
  const scripts = await watchScripts(page, CANVAS_LIBRARY);
  const errors = await openMainPage(page);
  await expect(page.getByRole('banner').getByRole('img', { name: 'TarnScreenshot' })).toBeVisible();
  await expect(page.getByRole('complementary', { name: 'Capture sidebar' })).toBeVisible();
  await expect(page.getByRole('button', { name: /Capture region/ })).toBeVisible();
  // Asked for right after the first paint, before any capture needs it.
  await expect.poll(() => scripts.held()).toBe(1);

  // A capture that comes first waits for the stage; its picture counts as loaded only once shown.
  const shot = picture(320, 200, [20, 140, 90, 255]);
  await deliverCapture(page, shot);
  await expect(page.getByRole('region', { name: 'Workspace' }).getByRole('status')).toContainText('320 × 200');
  await expect(editorStage(page)).toHaveAttribute('data-picture-width', '0');

  scripts.release();
  await expect(editorStage(page)).toHaveAttribute('data-picture-width', '320');
  const box = await editorStage(page).boundingBox();
  if (!box) throw new Error('the stage is not shown');
  expect(pixelAt(await stageShot(page), { x: box.x + box.width / 2, y: box.y + box.height / 2 })).toEqual([20, 140, 90, 255]);
  expect(fetched(scripts, CANVAS_LIBRARY)).toBe(1);
  expect(errors).toEqual([]);
});

test('an overlay paints without the main page or the canvas library and has the quick editor at hand when a region is chosen', async ({ browser }) => {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 720 } })).newPage();
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  const scripts = await watchScripts(page, CANVAS_LIBRARY);
  await installMainPageHost(page, overlayHost(MONITORS[0]!));
  await page.goto('/');

  await ready(page);
  await expect(page.getByRole('status')).toContainText('drag to select region');
  // Fetched while the overlay is idle, so the region opens in the editor at once.
  await expect.poll(() => scripts.held()).toBe(1);
  expect(fetched(scripts, QUICK_EDITOR)).toBe(1);
  expect(fetched(scripts, MAIN_PAGE)).toBe(0);

  scripts.release();
  await page.mouse.move(200, 150);
  await page.mouse.down();
  await page.mouse.move(600, 450, { steps: 6 });
  await page.mouse.up();
  await expect(page.getByRole('toolbar', { name: 'Quick edit' })).toBeVisible();
  expect(await calls(page, 'capture_region_to_app')).toEqual([]);
  expect(fetched(scripts, MAIN_PAGE)).toBe(0);
  expect(errors).toEqual([]);
});
