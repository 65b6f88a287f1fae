import { expect, test, type Page } from '@playwright/test';

interface Call {
  command: string;
  args: unknown;
}

declare global {
  interface Window {
    __calls?: Call[];
  }
}

// A tiny in-page host: canned replies, every call recorded, events never delivered.
async function installFakeHost(page: Page, replies: Record<string, unknown>) {
  await page.addInitScript((canned) => {
    const calls: Call[] = [];
    window.__calls = calls;
    window.__TARN__ = {
      label: 'main',
      invoke(command: string, args?: object) {
        calls.push({ command, args });
        return Promise.resolve(command in canned ? canned[command] : null);
      },
      addListener: () => () => undefined,
    };
  }, replies);
}

const commands = (page: Page) => page.evaluate(() => (window.__calls ?? []).map((c) => c.command));

test('the main page shows the title bar, sidebar and theme', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  await page.setViewportSize({ width: 1200, height: 760 });
  await installFakeHost(page, {
    get_settings: { minimizeToTray: false, captureHotkeys: { region: ['ctrl+shift+x'] } },
  });
  await page.goto('/');

  const bar = page.getByRole('banner');
  await expect(bar.getByRole('img', { name: 'TarnScreenshot' })).toBeVisible();
  await expect(bar.getByText('Screenshot', { exact: true })).toHaveCSS('color', 'rgb(188, 32, 38)');
  await expect(bar).toHaveCSS('height', '56px');
  // The stored setting reached the close button.
  await expect(bar.getByRole('button', { name: 'Quit TarnScreenshot' })).toBeVisible();
  // Component classes win over utilities: the tool button keeps 32 × 32.
  await expect(bar.getByRole('button', { name: 'Minimize window' })).toHaveCSS('width', '32px');

  const sidebar = page.getByRole('complementary', { name: 'Capture sidebar' });
  await expect(sidebar).toHaveCSS('width', '304px');
  const region = sidebar.getByRole('button', { name: 'Region' });
  await expect(region).toHaveAttribute('title', 'Region (Ctrl+Shift+X)');
  await expect(region).toHaveCSS('background-color', 'rgb(27, 34, 50)');
  await expect(sidebar.getByText('Recent captures will appear here.')).toBeVisible();

  await page.screenshot({ path: 'test-results/main-page.png' });

  await bar.getByRole('button', { name: 'Minimize window' }).click();
  await sidebar.getByRole('button', { name: 'Library' }).click();
  await expect(page.getByRole('region', { name: 'Library' })).toBeVisible();
  await expect(sidebar.getByRole('button', { name: 'Library' })).toHaveCSS('color', 'rgb(188, 32, 38)');
  await expect.poll(() => commands(page)).toContain('take_initial_capture_mode');
  expect(await commands(page)).toContain('window.minimize');
  expect(errors).toEqual([]);
});
