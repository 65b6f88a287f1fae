import { expect, test } from '@playwright/test';
import { expectShown, hostCalls, openMainPage, picture } from './mainPageHost.ts';

const editor = { win: { id: 11, title: 'Notes - Editor', x: 10, y: 20, width: 900, height: 600 }, picture: picture(300, 200, [30, 140, 60, 255]) };
const terminal = { win: { id: 12, title: 'Terminal', x: 400, y: 300, width: 700, height: 500 }, picture: picture(140, 100, [20, 60, 200, 255]) };

test('the window picker lists the windows with previews and captures the chosen one', async ({ page }) => {
  const errors = await openMainPage(page, { windows: [editor, terminal] });
  const sidebar = page.getByRole('complementary', { name: 'Capture sidebar' });
  const workspace = page.getByRole('region', { name: 'Workspace' });

  await sidebar.getByRole('button', { name: 'Window' }).click();
  await workspace.getByRole('button', { name: /^Capture window/ }).click();
  const picker = page.getByRole('dialog', { name: 'Select a window' });
  await expect(picker).toBeVisible();
  await expect(picker.getByText('2 available windows', { exact: true })).toBeVisible();
  await expect(picker.getByText('2 windows ready')).toBeVisible();

  for (const { win, picture: shot } of [editor, terminal]) {
    const preview = picker.getByRole('img', { name: win.title });
    await expect(preview).toBeVisible();
    await expect.poll(() => preview.evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight])).toEqual([shot.width, shot.height]);
    await expect(picker.getByRole('button', { name: new RegExp(win.title) })).toContainText(`${win.width} × ${win.height}`);
  }
  // Previews say so: they are no captures, and the back end keeps none of them for the library.
  expect((await hostCalls(page, 'capture_window')).map((a) => [a.windowId, a.preview]).sort()).toEqual([
    [11, true],
    [12, true],
  ]);

  await picker.getByRole('button', { name: /Terminal/ }).click();
  await expect(picker).toBeHidden();
  await expectShown(page, terminal.picture);
  expect((await hostCalls(page, 'capture_window')).at(-1)).toEqual({ windowId: 12 });
  await expect(page.getByRole('region', { name: 'Recent' }).getByRole('button', { name: /^Screenshot / })).toHaveCount(1);

  // The picker opens again from the capture button and closes on Escape without capturing.
  await workspace.getByRole('button', { name: 'Capture Window' }).click();
  await expect(picker).toBeVisible();
  await expect(picker.getByRole('img', { name: editor.win.title })).toBeVisible();
  const captures = (await hostCalls(page, 'capture_window')).length;
  await page.keyboard.press('Escape');
  await expect(picker).toBeHidden();
  await expectShown(page, terminal.picture);
  expect(errors).toEqual([]);
  expect(await hostCalls(page, 'capture_window')).toHaveLength(captures);
});
