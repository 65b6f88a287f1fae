import { expect, test, type Page } from '@playwright/test';
import { deliverCapture, expectShown, hostCalls, openMainPage, picture } from './mainPageHost.ts';

// Keys and wheel turns go to what lies on top, and to the workspace only while it is shown with nothing over it.

const region = picture(640, 400, [188, 32, 38, 255]);
const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Editor' });
const sidebar = (page: Page) => page.getByRole('complementary', { name: 'Capture sidebar' });
const clipboardWrites = async (page: Page) => (await hostCalls(page, 'clipboard.write_image')).length;

async function expectTool(page: Page, name: string) {
  await expect(toolbar(page).getByRole('button', { name })).toHaveAttribute('aria-pressed', 'true');
}

/** Drags across the middle of the canvas, which the fitted picture covers. */
async function dragOnPicture(page: Page, from: [number, number], to: [number, number]) {
  const box = (await page.getByTestId('editor-stage').boundingBox())!;
  const [cx, cy] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.move(cx + from[0], cy + from[1]);
  await page.mouse.down();
  await page.mouse.move(cx + to[0], cy + to[1], { steps: 8 });
  await page.mouse.up();
}

/** The keys the workspace answers, pressed with the focus on the page's body. */
async function pressEditorKeys(page: Page) {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  for (const key of ['Control+c', 'Control+s', 'r', 'Escape', 'Delete', 'Control+z']) await page.keyboard.press(key);
}

test('in the library and the settings the editor keys leave the hidden screenshot alone, and Space presses the focused control', async ({ page }) => {
  const errors = await openMainPage(page, { replies: { 'dialog.save': null } });
  await deliverCapture(page, region);
  await expectShown(page, region);
  await toolbar(page).getByRole('button', { name: 'Rectangle (R)' }).click();
  await dragOnPicture(page, [-80, -50], [80, 50]);
  await expect(page.getByTestId('editor-stage')).toHaveAttribute('data-annotation-count', '1');
  await toolbar(page).getByRole('button', { name: 'Arrow (A)' }).click();
  // The new capture's copy, then the edit's.
  await expect.poll(() => clipboardWrites(page)).toBeGreaterThanOrEqual(1);
  const writes = await clipboardWrites(page);

  for (const view of ['Library', 'Settings'] as const) {
    await sidebar(page).getByRole('button', { name: view }).click();
    await expect(page.getByRole('region', { name: view })).toBeVisible();
    await pressEditorKeys(page);
  }

  // Space presses the focused switch in the settings.
  const toggle = page.getByRole('region', { name: 'Settings' }).getByRole('switch').first();
  const checked = await toggle.getAttribute('aria-checked');
  await toggle.focus();
  await page.keyboard.press('Space');
  await expect(toggle).toHaveAttribute('aria-checked', checked === 'true' ? 'false' : 'true');

  // And the focused card in the library, which opens its capture.
  await sidebar(page).getByRole('button', { name: 'Library' }).click();
  const library = page.getByRole('region', { name: 'Library' });
  await library.getByRole('button', { name: /^Screenshot / }).first().focus();
  await page.keyboard.press('Space');
  await expect(library).toBeHidden();
  await expectShown(page, region);

  // Back in the workspace nothing of that happened: the tool, the annotation, the clipboard, no save dialog.
  await expectTool(page, 'Arrow (A)');
  await expect(page.getByTestId('editor-stage')).toHaveAttribute('data-annotation-count', '1');
  expect(await hostCalls(page, 'dialog.save')).toEqual([]);
  // The same keys act here, in order, so a copy made in the library would show as one more.
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Control+c');
  await expect.poll(() => clipboardWrites(page)).toBe(writes + 1);
  await page.keyboard.press('Control+s');
  await expect.poll(async () => (await hostCalls(page, 'dialog.save')).length).toBe(1);
  await page.keyboard.press('r');
  await expectTool(page, 'Rectangle (R)');
  expect(await clipboardWrites(page)).toBe(writes + 1);
  expect(errors).toEqual([]);
});

const windows = Array.from({ length: 30 }, (_, i) => ({
  win: { id: 100 + i, title: `Window ${i + 1}`, x: 10 * i, y: 10 * i, width: 800, height: 600 },
  picture: picture(160, 100, [20 + i * 5, 60, 200, 255]),
}));

test('the window picker takes Escape, Space and the wheel over its list, and the canvas under it none of them', async ({ page }) => {
  const errors = await openMainPage(page, { windows });
  await deliverCapture(page, region);
  await expectShown(page, region);
  const stage = page.getByTestId('editor-stage');
  const zoom = await stage.getAttribute('data-zoom');

  await sidebar(page).getByRole('button', { name: 'Window' }).click();
  await page.getByRole('region', { name: 'Workspace' }).getByRole('button', { name: 'Capture Window' }).click();
  const picker = page.getByRole('dialog', { name: 'Select a window' });
  await expect(picker.getByText('30 available windows', { exact: true })).toBeVisible();

  // Its list scrolls under the wheel; a Ctrl+wheel over it zooms nothing.
  const list = picker.locator('.tarn-panel-body');
  const box = (await list.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, 600);
  await expect.poll(() => list.evaluate((el) => el.scrollTop)).toBeGreaterThan(0);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, 300);
  await page.keyboard.up('Control');

  // Letters go nowhere; Escape closes the picker and only that.
  await page.keyboard.press('r');
  await page.keyboard.press('Escape');
  await expect(picker).toBeHidden();
  await expectTool(page, 'Arrow (A)');
  await expect(stage).toHaveAttribute('data-zoom', zoom!);

  // Space presses the focused window card.
  await page.getByRole('region', { name: 'Workspace' }).getByRole('button', { name: 'Capture Window' }).click();
  await picker.getByRole('button', { name: /Window 3\b/ }).focus();
  await page.keyboard.press('Space');
  await expect(picker).toBeHidden();
  await expect.poll(async () => (await hostCalls(page, 'capture_window')).at(-1)).toEqual({ windowId: 102 });
  expect(errors).toEqual([]);
});

test('an open popover or text form takes Escape alone, and keeps the tool letters from the canvas', async ({ page }) => {
  const errors = await openMainPage(page);
  await deliverCapture(page, region);
  await expectShown(page, region);

  await toolbar(page).getByTitle('Stroke settings').click();
  await expect(toolbar(page).getByRole('button', { name: '8px' })).toBeVisible();
  await page.keyboard.press('r');
  await page.keyboard.press('Escape');
  await expect(toolbar(page).getByRole('button', { name: '8px' })).toBeHidden();
  await expectTool(page, 'Arrow (A)');

  await toolbar(page).getByTitle('Color', { exact: true }).click();
  const colour = toolbar(page).getByRole('dialog', { name: 'Color' });
  await expect(colour).toBeVisible();
  await page.keyboard.press('r');
  await page.keyboard.press('Escape');
  await expect(colour).toBeHidden();
  await expectTool(page, 'Arrow (A)');
  // The web view can lose the first key press a window gets after it came up and hand the page
  // only the release: that still closes the panel, with the focus on the saved colour just picked.
  await toolbar(page).getByTitle('Color', { exact: true }).click();
  await colour.getByTitle('Save current color').click();
  await colour.getByRole('button', { name: '#EF4444', exact: true }).click();
  await page.keyboard.up('Escape');
  await expect(colour).toBeHidden();
  await expectTool(page, 'Arrow (A)');

  await toolbar(page).getByRole('button', { name: 'Text (T)' }).click();
  await dragOnPicture(page, [-100, -100], [-100, -100]);
  const form = page.getByRole('form', { name: 'Text' });
  await expect(form.getByPlaceholder('Text')).toBeFocused();
  // A Ctrl+wheel over the form is the form's: the canvas under it does not zoom.
  const stage = page.getByTestId('editor-stage');
  const zoom = await stage.getAttribute('data-zoom');
  const formBox = (await form.boundingBox())!;
  await page.mouse.move(formBox.x + formBox.width / 2, formBox.y + formBox.height / 2);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -300);
  await page.keyboard.up('Control');
  // With the focus on one of the form's buttons, not in its text field.
  await form.getByRole('button', { name: 'Italic' }).click();
  await page.keyboard.press('r');
  await page.keyboard.press('Escape');
  await expect(form).toBeHidden();
  await expectTool(page, 'Text (T)');
  await expect(stage).toHaveAttribute('data-zoom', zoom!);
  // Nothing lies on the canvas now: its keys act again.
  await page.keyboard.press('Escape');
  await expectTool(page, 'Select (V)');
  expect(errors).toEqual([]);
});
