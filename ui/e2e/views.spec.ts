import { expect, test } from '@playwright/test';
import { DATA_DIR, deliverCapture, expectShown, hostCalls, openMainPage, picture } from './mainPageHost.ts';

const region = picture(640, 400, [188, 32, 38, 255]);
const screen = picture(800, 500, [27, 34, 50, 255]);

test.describe('main page views', () => {
  test('the workspace keeps its capture while the library and settings are open', async ({ page }) => {
    const errors = await openMainPage(page);
    await deliverCapture(page, region);
    await expectShown(page, region);

    const sidebar = page.getByRole('complementary', { name: 'Capture sidebar' });
    const workspace = page.getByRole('region', { name: 'Workspace' });
    await sidebar.getByRole('button', { name: 'Library' }).click();
    await expect(page.getByRole('region', { name: 'Library' })).toBeVisible();
    await expect(workspace).toBeHidden();

    await sidebar.getByRole('button', { name: 'Settings' }).click();
    const settings = page.getByRole('region', { name: 'Settings' });
    await expect(settings).toBeVisible();
    await expect(page.getByRole('region', { name: 'Library' })).toBeHidden();
    await settings.getByRole('button', { name: 'Back' }).click();
    await expect(settings).toBeHidden();
    await expectShown(page, region);

    // A capture-mode button also leads back from the library, to the same capture.
    await sidebar.getByRole('button', { name: 'Library' }).click();
    await sidebar.getByRole('button', { name: 'Region' }).click();
    await expect(page.getByRole('region', { name: 'Library' })).toBeHidden();
    await expectShown(page, region);
    expect(errors).toEqual([]);
  });

  test('an unsaved settings edit outlives a capture from outside that shows the workspace, until the user leaves it', async ({ page }) => {
    const errors = await openMainPage(page, { replies: { get_settings: { launchAtStartup: true } } });
    const sidebar = page.getByRole('complementary', { name: 'Capture sidebar' });
    const settings = page.getByRole('region', { name: 'Settings' });
    const loginSwitch = settings.getByRole('switch', { name: 'Open at login' });
    await sidebar.getByRole('button', { name: 'Settings' }).click();
    await expect(loginSwitch).toHaveAttribute('aria-checked', 'true');
    await loginSwitch.click();
    await expect(loginSwitch).toHaveAttribute('aria-checked', 'false');

    await deliverCapture(page, region);
    await expectShown(page, region);
    await expect(settings).toBeHidden();
    await sidebar.getByRole('button', { name: 'Library' }).click();
    await sidebar.getByRole('button', { name: 'Settings' }).click();
    await expect(loginSwitch).toHaveAttribute('aria-checked', 'false');
    expect(await hostCalls(page, 'save_settings')).toEqual([]);

    await settings.getByRole('button', { name: 'Back' }).click();
    await sidebar.getByRole('button', { name: 'Settings' }).click();
    await expect(loginSwitch).toHaveAttribute('aria-checked', 'true');
    expect(errors).toEqual([]);
  });

  test('the capture-mode buttons start captures in their mode and recent cards reopen captures', async ({ page }) => {
    const errors = await openMainPage(page, { screen });
    const sidebar = page.getByRole('complementary', { name: 'Capture sidebar' });
    const workspace = page.getByRole('region', { name: 'Workspace' });

    await sidebar.getByRole('button', { name: 'All Screens' }).click();
    await expect(sidebar.getByRole('button', { name: 'All Screens' })).toHaveAttribute('aria-pressed', 'true');
    await expect(sidebar.getByRole('button', { name: 'Region' })).toHaveAttribute('aria-pressed', 'false');
    await workspace.getByRole('button', { name: /^Capture all screens/ }).click();
    await expect.poll(() => hostCalls(page, 'capture_screen')).toEqual([expect.objectContaining({ mode: 'fullscreen' })]);
    await expectShown(page, screen);

    await sidebar.getByRole('button', { name: 'Monitor' }).click();
    await workspace.getByRole('button', { name: 'Capture Monitor' }).click();
    await expect
      .poll(async () => (await hostCalls(page, 'capture_screen')).map((a) => a.mode))
      .toEqual(['fullscreen', 'monitor']);

    await sidebar.getByRole('button', { name: 'Region' }).click();
    await workspace.getByRole('button', { name: 'Capture Region' }).click();
    await expect.poll(async () => (await hostCalls(page, 'start_region_selection')).length).toBe(1);
    await sidebar.getByRole('button', { name: 'Scrolling' }).click();
    await workspace.getByRole('button', { name: 'Scrolling Capture' }).click();
    await expect.poll(async () => (await hostCalls(page, 'start_scrolling_selection')).length).toBe(1);

    // Newest first: the delivered region capture, then the monitor and full-screen ones.
    await deliverCapture(page, region);
    await expectShown(page, region);
    const recent = page.getByRole('region', { name: 'Recent' }).getByRole('button', { name: /^Screenshot / });
    await expect(recent).toHaveCount(3);
    await recent.nth(2).click();
    await expectShown(page, screen);
    await recent.nth(0).click();
    await expectShown(page, region);

    // "New Capture" empties the workspace again.
    await page.getByRole('region', { name: 'Recent' }).getByRole('button', { name: 'New Capture' }).click();
    await expect(workspace.getByRole('img', { name: /^Screenshot / })).toHaveCount(0);
    await expect(workspace.getByRole('button', { name: /^Capture scrolling/ })).toBeVisible();
    expect(errors).toEqual([]);
  });

  test('the library lists the captures and reopens one in the workspace', async ({ page }, testInfo) => {
    const errors = await openMainPage(page, { screen });
    const sidebar = page.getByRole('complementary', { name: 'Capture sidebar' });
    await deliverCapture(page, region);
    await expectShown(page, region);
    await sidebar.getByRole('button', { name: 'All Screens' }).click();
    await page.getByRole('region', { name: 'Workspace' }).getByRole('button', { name: 'Capture All Screens' }).click();
    await expectShown(page, screen);

    await testInfo.attach('main page', { body: await page.screenshot(), contentType: 'image/png' });

    await sidebar.getByRole('button', { name: 'Library' }).click();
    await expect(sidebar.getByRole('button', { name: 'Library' })).toHaveAttribute('aria-pressed', 'true');
    const library = page.getByRole('region', { name: 'Library' });
    await expect(library.getByText('2 items ready to reopen.')).toBeVisible();
    const cards = library.getByRole('button', { name: /^Screenshot / });
    await expect(cards).toHaveCount(2);
    await expect(cards.nth(0)).toContainText('Fullscreen');
    await expect(cards.nth(0)).toContainText('800 x 500');
    await expect(cards.nth(1)).toContainText('Region');
    await expect(cards.nth(1)).toContainText('640 x 400');

    await cards.nth(1).click();
    await expect(library).toBeHidden();
    await expectShown(page, region);
    // Not shown meanwhile, it held no picture in the page: opening it read its library file.
    await expect
      .poll(async () => (await hostCalls(page, 'fs.read_file')).map((a) => String(a.path)))
      .toContainEqual(expect.stringMatching(/\/library\/images\/[0-9a-f-]+\.png$/));
    expect(errors).toEqual([]);
  });

  test('a library write that fails is shown in a banner until dismissed', async ({ page }) => {
    await openMainPage(page, { failingWrites: ['library/images/'] });
    await deliverCapture(page, region);
    await expectShown(page, region);
    // The first thumbnail changes the library too, and its write fails the same way; the banner is dismissed after it.
    await expect(page.getByRole('region', { name: 'Recent' }).getByRole('img', { name: /^Screenshot / })).toHaveAttribute('src', /^data:image\/jpeg/);

    // The capture's save tried the picture. The first thumbnail's save tries it again, unless it
    // came soon enough to be folded into that first save; the dismissals below allow for both.
    const pictureWrites = async () => (await hostCalls(page, 'fs.write_file')).filter((a) => String(a.path).startsWith('library/images/')).length;
    await expect.poll(pictureWrites).toBeGreaterThanOrEqual(1);

    const alert = page.getByRole('alert');
    await expect(alert).toHaveText(
      /^DismissNot every capture could be saved to the library: the picture of Screenshot .+ could not be written \(failed to write file at path: library\/images\/[0-9a-f-]+\.png with error: No space left on device\)\.$/,
    );
    // The manifest was written all the same, without the capture whose picture is missing.
    const manifest = await page.evaluate(
      (path) => new TextDecoder().decode(window.__hostFiles?.get(path)),
      `${DATA_DIR}/library/manifest.json`,
    );
    expect(JSON.parse(manifest)).toEqual({ version: 1, screenshots: [] });
    // Dismissed, it stays away until a later write fails: the stage's own first thumbnail may
    // still be on its way and fail the same way.
    for (;;) {
      const writesBefore = await pictureWrites();
      await alert.getByRole('button', { name: 'Dismiss' }).click();
      await expect.poll(async () => (await alert.isVisible()) && (await pictureWrites()) === writesBefore).toBe(false);
      if (!(await alert.isVisible())) break;
      // Tried once as the capture arrived, then by the capture's save, the first thumbnail's and the stage's.
      expect(await pictureWrites()).toBeLessThanOrEqual(4);
    }
  });
});
