import { expect, test } from '@playwright/test';
import { installMainPageHost } from './mainPageHost.ts';
import { MONITORS, overlayHost } from './overlayPages.ts';

test.describe('built page', () => {
  const cases = [
    { name: 'without a host', host: undefined },
    { name: 'with a host-injected label', host: { label: 'main' } },
  ];

  for (const { name, host } of cases) {
    test(`renders the main page ${name}`, async ({ page }) => {
      const errors: string[] = [];
      page.on('console', (msg) => {
        if (msg.type() === 'error') errors.push(msg.text());
      });
      page.on('pageerror', (err) => errors.push(err.message));
      // Console text for a failed load omits the URL; record it so a failure says what is missing.
      page.on('response', (res) => {
        if (res.status() >= 400) errors.push(`${res.status()} ${res.url()}`);
      });

      if (host) {
        // Mirrors the native host, which injects before any page script runs.
        await page.addInitScript((info) => {
          window.__TARN__ = info;
        }, host);
      }

      const response = await page.goto('/');
      expect(response?.status()).toBe(200);
      await expect(page).toHaveTitle('Tarn Screenshot');
      await expect(page.getByRole('banner')).toContainText('TarnScreenshot');
      await expect(page.getByRole('complementary', { name: 'Capture sidebar' })).toBeVisible();
      expect(errors).toEqual([]);
    });
  }

  test('renders the overlay page, and nothing of the main page, in an overlay window', async ({ page }) => {
    // An overlay in a running session: its place is known.
    await installMainPageHost(page, overlayHost({ ...MONITORS[1]!, label: 'overlay-2' }));
    await page.goto('/');
    await expect(page.getByRole('button', { name: '×' })).toBeVisible();
    await expect(page.getByRole('banner')).toHaveCount(0);
    await expect(page.getByRole('complementary', { name: 'Capture sidebar' })).toHaveCount(0);
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgba(0, 0, 0, 0)');
  });
});
