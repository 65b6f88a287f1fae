// Figures of the Library view with a library of 3,000 captures: the time from the click on
// "Library" to its header, to its first card, and to the first card's thumbnail drawn. It prints
// figures; it asserts nothing about them.
import { test } from '@playwright/test';
import { DATA_DIR, installMainPageHost } from '../e2e/mainPageHost.ts';

const ENTRIES = 3000;
const RUNS = 3;

/** A 360 × 225 JPEG data URL of a gradient, as the library keeps thumbnails, made in the page. */
async function thumbnail(page: import('@playwright/test').Page): Promise<string> {
  return page.evaluate(async () => {
    const canvas = new OffscreenCanvas(360, 225);
    const context = canvas.getContext('2d')!;
    const gradient = context.createLinearGradient(0, 0, 360, 225);
    gradient.addColorStop(0, '#1b2232');
    gradient.addColorStop(1, '#bc2026');
    context.fillStyle = gradient;
    context.fillRect(0, 0, 360, 225);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.8 });
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return `data:image/jpeg;base64,${btoa(binary)}`;
  });
}

test(`the Library view with ${ENTRIES} captures`, async ({ page }) => {
  await page.goto('/harness/scene.html');
  const url = await thumbnail(page);
  const screenshots = Array.from({ length: ENTRIES }, (_, i) => ({
    id: `e${i}`,
    name: `Screenshot ${i}`,
    timestamp: 1_790_000_000_000 - i * 60_000,
    width: 1920,
    height: 1080,
    captureMode: 'region',
    annotations: [],
    thumbnailDataUrl: url,
    imageRelativePath: `library/images/e${i}.png`,
  }));
  const manifest = JSON.stringify({ version: 1, screenshots }, null, 2);
  await installMainPageHost(page);
  await page.addInitScript(
    ({ dir, text }) => window.__hostFiles?.set(`${dir}/library/manifest.json`, new TextEncoder().encode(text)),
    { dir: DATA_DIR, text: manifest },
  );
  const figures: string[] = [];
  for (let run = 1; run <= RUNS; run++) {
    await page.goto('/');
    const sidebarLibrary = page.getByRole('complementary').getByRole('button', { name: 'Library' });
    await sidebarLibrary.waitFor();
    // The saved list is in once the Recent list shows its first card.
    await page.getByRole('button', { name: 'Screenshot 0' }).first().waitFor();
    const times = await page.evaluate(
      () =>
        new Promise<{ header: number; card: number; picture: number }>((done) => {
          const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Library');
          if (!button) throw new Error('no Library button');
          const start = performance.now();
          const seen: { header?: number; card?: number; picture?: number } = {};
          const look = () => {
            const view = document.querySelector('section[aria-label="Library"]');
            const now = performance.now() - start;
            if (view && seen.header === undefined && view.querySelector('h2')) seen.header = now;
            if (view && seen.card === undefined && view.querySelector('.tarn-card')) seen.card = now;
            const img = view?.querySelector('img');
            if (img && seen.picture === undefined && img.complete && img.naturalWidth > 0) seen.picture = now;
            if (seen.header !== undefined && seen.card !== undefined && seen.picture !== undefined) done(seen as { header: number; card: number; picture: number });
            else requestAnimationFrame(look);
          };
          button.click();
          requestAnimationFrame(look);
        }),
    );
    figures.push(`run ${run}: header ${times.header.toFixed(0)} ms, first card ${times.card.toFixed(0)} ms, first thumbnail ${times.picture.toFixed(0)} ms`);
  }
  console.log(`[figure] Library view, ${ENTRIES} captures (first frame after each):\n  ${figures.join('\n  ')}`);
});
