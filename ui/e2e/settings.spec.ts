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

interface FakeHostOptions {
  /** get_settings rejects as for a file that does not parse, until it is set aside. */
  damaged?: boolean;
  /** The answer of "get_global_shortcut_failures". */
  shortcutFailures?: unknown[];
}

// An in-page host that keeps the settings file in memory: "get_settings" answers what was saved last.
async function installFakeHost(page: Page, initialSettings: object, options: FakeHostOptions = {}) {
  await page.addInitScript(
    ({ initial, damaged, shortcutFailures }) => {
      const calls: Call[] = [];
      let file: unknown = initial;
      let unreadable = damaged;
      const replies: Record<string, (args: Record<string, unknown>) => unknown> = {
        get_settings: () => {
          if (unreadable) throw 'Failed to parse settings: EOF while parsing an object at line 1 column 20';
          return file;
        },
        save_settings: (args) => void (file = args.settings),
        set_aside_damaged_settings: () => {
          unreadable = false;
          return '/home/ada/.config/Tarn Screenshot/settings.damaged-2026-12-15-234506.json';
        },
        register_global_shortcuts: () => 'Active global shortcuts: 8',
        get_global_shortcut_failures: () => shortcutFailures,
        'app.version': () => '0.1.37',
      };
      window.__calls = calls;
      window.__TARN__ = {
        label: 'main',
        invoke(command: string, args: Record<string, unknown> = {}) {
          calls.push({ command, args: JSON.parse(JSON.stringify(args)) as unknown });
          const reply = replies[command];
          try {
            return Promise.resolve(reply ? reply(args) : null);
          } catch (error) {
            return Promise.reject(error);
          }
        },
        addListener: () => () => undefined,
      };
    },
    { initial: initialSettings, damaged: options.damaged ?? false, shortcutFailures: options.shortcutFailures ?? [] },
  );
}

async function openSettings(page: Page) {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto('/');
  await page.getByRole('complementary', { name: 'Capture sidebar' }).getByRole('button', { name: 'Settings' }).click();
  const panel = page.getByRole('region', { name: 'Settings' });
  await expect(panel.getByText('v0.1.37')).toBeVisible();
  return panel;
}

const callsOf = (page: Page, command: string) =>
  page.evaluate((name) => (window.__calls ?? []).filter((c) => c.command === name).map((c) => c.args), command);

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

test('a saved settings banner reads as a success and moves nothing on the page', async ({ page }) => {
  await installFakeHost(page, {});
  const panel = await openSettings(page);
  const toggle = panel.getByRole('switch', { name: 'Open at login' });
  const before = await toggle.boundingBox();
  await panel.getByRole('button', { name: 'Save' }).click();

  const banner = panel.getByText('Settings saved successfully!');
  await expect(banner).toBeVisible();
  expect(await toggle.boundingBox()).toEqual(before);
  // Neither the error red nor the accent red, which reads as one.
  const colour = await banner.evaluate((el) => getComputedStyle(el).color);
  expect(['rgb(239, 68, 68)', 'rgb(188, 32, 38)']).not.toContain(colour);
  await page.screenshot({ path: 'test-results/settings-saved-banner.png' });

  await expect(banner).toBeHidden({ timeout: 5000 });
  expect(await toggle.boundingBox()).toEqual(before);
});

test('recording a shortcut pauses the global shortcuts, and every way out resumes them', async ({ page }) => {
  await installFakeHost(page, {});
  const panel = await openSettings(page);
  await panel.getByRole('tab', { name: 'Hotkeys' }).click();
  const region = panel.getByRole('group', { name: 'Region Selection' });
  const pauses = async () => (await callsOf(page, 'set_global_shortcuts_paused')).map((a) => (a as { paused: boolean }).paused);

  await region.getByRole('button', { name: 'Add shortcut' }).click();
  await expect.poll(pauses).toEqual([true]);
  await page.keyboard.press('Control+Shift+X');
  await expect(region.getByRole('listitem').filter({ hasText: 'Ctrl+Shift+X' })).toBeVisible();
  await expect.poll(pauses).toEqual([true, false]);

  // The window losing focus: closed to the tray, or another window taken.
  await region.getByRole('button', { name: 'Add shortcut' }).click();
  await expect.poll(pauses).toEqual([true, false, true]);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await expect(region.getByRole('button', { name: 'Add shortcut' })).toBeVisible();
  await expect.poll(pauses).toEqual([true, false, true, false]);

  // Save while recording.
  await region.getByRole('button', { name: 'Add shortcut' }).click();
  await panel.getByRole('button', { name: 'Save' }).click();
  await expect(panel.getByText('Settings saved successfully!')).toBeVisible();
  expect((await pauses()).slice(4)).toEqual([true, false]);
  const commands = await page.evaluate(() => (window.__calls ?? []).map((c) => c.command));
  expect(commands.lastIndexOf('set_global_shortcuts_paused')).toBeLessThan(commands.indexOf('register_global_shortcuts'));

  // Leaving the view.
  await region.getByRole('button', { name: 'Add shortcut' }).click();
  await panel.getByRole('button', { name: 'Back' }).click();
  await expect(panel).toHaveCount(0);
  await expect.poll(pauses).toEqual([true, false, true, false, true, false, true, false]);
});

test('a damaged settings file is set aside on Reset to defaults, and Save works again', async ({ page }) => {
  await installFakeHost(page, {}, { damaged: true });
  const panel = await openSettings(page);
  const save = panel.getByRole('button', { name: 'Save' });
  await expect(panel.getByRole('alert')).toContainText('Failed to load settings.');
  await expect(save).toBeDisabled();
  await page.screenshot({ path: 'test-results/settings-damaged-file.png' });

  const toggle = panel.getByRole('switch', { name: 'Open at login' });
  const before = await toggle.boundingBox();
  await panel.getByRole('button', { name: 'Reset to defaults' }).click();
  // Where the old file went, in full, in the notice's place: nothing below it moves.
  await expect(
    panel.getByText('Settings reset to defaults. The damaged file was kept as /home/ada/.config/Tarn Screenshot/settings.damaged-2026-12-15-234506.json', {
      exact: true,
    }),
  ).toBeVisible();
  await expect(panel.getByRole('alert')).toHaveCount(0);
  expect(await toggle.boundingBox()).toEqual(before);
  await page.screenshot({ path: 'test-results/settings-reset.png' });
  await expect(save).toBeEnabled();
  const [saved] = await savedSettings(page);
  expect(saved).toMatchObject({ settings: { minimizeToTray: true, launchAtStartup: true, imageFormat: 'png' } });
});

test('a hotkey the desktop holds is marked beside it in plain words before any Save', async ({ page }) => {
  await installFakeHost(page, {}, {
    shortcutFailures: [
      { mode: 'fullscreen', shortcut: 'printscreen', reason: 'in_use', error: 'Key combination printscreen is already grabbed by another application' },
    ],
  });
  const panel = await openSettings(page);
  await panel.getByRole('tab', { name: 'Hotkeys' }).click();
  const allScreens = panel.getByRole('group', { name: 'All Screens' });
  await expect(allScreens.getByRole('listitem').filter({ hasText: 'PrtSc' })).toHaveAttribute('data-failed', 'true');
  await expect(allScreens.getByRole('listitem').filter({ hasText: 'Ctrl+Shift+F' })).not.toHaveAttribute('data-failed');
  await expect(allScreens.getByText('PrtSc does not work: another program or your desktop already uses it.', { exact: false })).toBeVisible();
  await page.screenshot({ path: 'test-results/settings-failed-hotkey.png' });
});
