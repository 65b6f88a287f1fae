import { expect, test } from '@playwright/test';

test.describe('built page', () => {
  const cases = [
    { name: 'without a host', host: undefined, label: 'browser' },
    { name: 'with a host-injected label', host: { label: 'main' }, label: 'main' },
  ];

  for (const { name, host, label } of cases) {
    test(`renders ${name}`, async ({ page }) => {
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
      await expect(page.getByRole('heading', { level: 1 })).toHaveText('Tarn Screenshot');
      await expect(page.getByTestId('window-label')).toHaveText(label);
      expect(errors).toEqual([]);
    });
  }
});
