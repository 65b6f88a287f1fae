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

// An in-page host that keeps the settings file in memory: "get_settings" answers what was saved last.
async function installFakeHost(page: Page, initialSettings: object) {
  await page.addInitScript((initial) => {
    const calls: Call[] = [];
    let file: unknown = initial;
    const replies: Record<string, (args: Record<string, unknown>) => unknown> = {
      get_settings: () => file,
      save_settings: (args) => void (file = args.settings),
      register_global_shortcuts: () => 'Active global shortcuts: 8',
      'app.version': () => '0.1.37',
    };
    window.__calls = calls;
    window.__TARN__ = {
      label: 'main',
      invoke(command: string, args: Record<string, unknown> = {}) {
        calls.push({ command, args: JSON.parse(JSON.stringify(args)) as unknown });
        const reply = replies[command];
        return Promise.resolve(reply ? reply(args) : null);
      },
      addListener: () => () => undefined,
    };
  }, initialSettings);
}

const savedSettings = (page: Page) =>
  page.evaluate(() => (window.__calls ?? []).filter((c) => c.command === 'save_settings').map((c) => c.args));

test('a setting changed in the settings view is saved and taken up by the title bar', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await installFakeHost(page, { minimizeToTray: true, savePath: '/home/me/Shots' });
  await page.goto('/');

  await page.getByRole('complementary', { name: 'Capture sidebar' }).getByRole('button', { name: 'Settings' }).click();
  const panel = page.getByRole('region', { name: 'Settings' });
  await expect(panel.getByText('v0.1.37')).toBeVisible();
  const toggle = panel.getByRole('switch', { name: 'Minimize to system tray' });
  await expect(toggle).toHaveAttribute('aria-checked', 'true');
  await toggle.click();
  await expect(toggle).toHaveAttribute('aria-checked', 'false');
  await panel.getByRole('button', { name: 'Save' }).click();

  await expect(panel.getByText('Settings saved successfully!')).toBeVisible();
  const [saved] = await savedSettings(page);
  expect(saved).toMatchObject({ settings: { minimizeToTray: false, launchAtStartup: true, savePath: '/home/me/Shots' } });
  await expect(page.getByRole('banner').getByRole('button', { name: 'Quit TarnScreenshot' })).toBeVisible();

  await page.screenshot({ path: 'test-results/settings-panel.png' });
  await panel.getByRole('button', { name: 'Back' }).click();
  await expect(panel).toHaveCount(0);
  expect(errors).toEqual([]);
});
