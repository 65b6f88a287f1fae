import { expect, test, type Page } from '@playwright/test';
import { DATA_DIR, deliverCapture, expectShown, installMainPageHost, openMainPage, picture } from './mainPageHost.ts';
import { noisyPngBase64, solidPngBase64 } from './pngFixture.ts';

declare global {
  interface Window {
    /** The most path pieces one subpath of the canvas held since the page started. */
    __longestSubpath?: number;
  }
}

/** The thumbnail of an entry of the saved manifest (the newest unless told), once there is one. */
const savedThumbnail = (page: Page, index = 0) =>
  page.evaluate(
    ({ dir, index }) => {
      const bytes = window.__hostFiles?.get(`${dir}/library/manifest.json`);
      if (!bytes) return null;
      const manifest = JSON.parse(new TextDecoder().decode(bytes)) as { screenshots: { thumbnailDataUrl?: string }[] };
      return manifest.screenshots[index]?.thumbnailDataUrl ?? null;
    },
    { dir: DATA_DIR, index },
  );

test('a capture\'s thumbnail is saved as a 360-pixel JPEG data URL', async ({ page }) => {
  await openMainPage(page);
  const shot = picture(1280, 720, [30, 90, 200, 255]);
  await deliverCapture(page, shot);
  await expectShown(page, shot);
  await expect.poll(() => savedThumbnail(page)).toMatch(/^data:image\/jpeg;base64,/);
  const size = await page.evaluate(async (url) => {
    const bitmap = await createImageBitmap(await (await fetch(url)).blob());
    return [bitmap.width, bitmap.height];
  }, (await savedThumbnail(page)) ?? '');
  // 720 × 360 / 1280 = 202.5 rows, whichever way it is rounded.
  expect(size[0]).toBe(360);
  expect([202, 203]).toContain(size[1]);
});

test('a freehand stroke of 40,000 points is drawn in subpaths of bounded length', async ({ page }) => {
  await page.addInitScript(() => {
    const proto = CanvasRenderingContext2D.prototype;
    let current = 0;
    window.__longestSubpath = 0;
    const wrap = (name: 'beginPath' | 'moveTo' | 'lineTo' | 'bezierCurveTo' | 'quadraticCurveTo', restart: boolean) => {
      const original = proto[name] as (...args: number[]) => void;
      (proto as unknown as Record<string, unknown>)[name] = function (this: CanvasRenderingContext2D, ...args: number[]) {
        if (restart) current = 0;
        else window.__longestSubpath = Math.max(window.__longestSubpath ?? 0, ++current);
        return original.apply(this, args);
      };
    };
    wrap('beginPath', true);
    wrap('moveTo', true);
    wrap('lineTo', false);
    wrap('bezierCurveTo', false);
    wrap('quadraticCurveTo', false);
  });
  await openMainPage(page);
  const shot = picture(1920, 1080, [200, 200, 200, 255]);
  const points = Array.from({ length: 80_000 }, (_, k) => (k % 2 === 0 ? 960 + 800 * Math.sin(k / 2000) : 540 + 400 * Math.sin(k / 1300)));
  await page.evaluate(
    ({ png, points }) => {
      const data = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const stroke = { id: 'f', type: 'freehand', x: points[0], y: points[1], points, strokeColor: '#00ff00', strokeWidth: 8, fillColor: 'transparent' };
      window.__emitFromHost?.('native-screenshot-captured', { data, width: 1920, height: 1080, annotations: [stroke], annotationCoordinateSpace: 'image-local' });
    },
    { png: shot.png, points },
  );
  await expectShown(page, shot);
  // The stroke has been drawn: its 40,000 pieces went through the canvas.
  await expect.poll(() => page.evaluate(() => window.__longestSubpath ?? 0)).toBeGreaterThan(200);
  expect(await page.evaluate(() => window.__longestSubpath ?? 0)).toBeLessThanOrEqual(256);
});

test('the PNG thumbnails of a library an earlier version saved are saved again as smaller JPEGs', async ({ page }) => {
  await installMainPageHost(page);
  const png = `data:image/png;base64,${noisyPngBase64(360, 203)}`;
  const entry = (id: string, timestamp: number) => ({ id, name: id, timestamp, width: 640, height: 360, annotations: [], thumbnailDataUrl: png, imageRelativePath: `library/images/${id}.png` });
  // The newest opens in the editor, which draws a thumbnail of its own: the older one shows the change.
  const manifest = { version: 1, screenshots: [entry('new1', 9), entry('old1', 5)] };
  await page.addInitScript(
    ({ dir, text, picture }) => {
      window.__hostFiles?.set(`${dir}/library/manifest.json`, new TextEncoder().encode(text));
      for (const id of ['new1', 'old1']) window.__hostFiles?.set(`${dir}/library/images/${id}.png`, Uint8Array.from(atob(picture), (c) => c.charCodeAt(0)));
    },
    { dir: DATA_DIR, text: JSON.stringify(manifest), picture: solidPngBase64(640, 360, [200, 40, 40, 255]) },
  );
  await page.goto('/');
  await expect.poll(() => savedThumbnail(page, 1)).toMatch(/^data:image\/jpeg;base64,/);
  expect(((await savedThumbnail(page, 1)) ?? '').length).toBeLessThan(png.length / 2);
});
