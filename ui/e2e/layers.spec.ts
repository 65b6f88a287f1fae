import { expect, test, type Locator, type Page } from '@playwright/test';
import { deliverCapture, expectShown, openMainPage, picture } from './mainPageHost.ts';
import { openPages, ready } from './overlayPages.ts';
import { solidPngBase64 } from './pngFixture.ts';

// Every view, menu, popover and form at the main window's own size: each stays inside the window,
// its controls inside its own card, and no floating layer lies over another one's controls.
const VIEW = { width: 1200, height: 800 };

/** What is wrong with the floating layers the page shows now; empty when nothing is. */
const layerFaults = (page: Page) =>
  page.evaluate(() => {
    const LAYERS = '[role="menu"], [role="dialog"], [role="tooltip"], form, [data-testid="quick-toolbar"]';
    const CONTROLS = 'button, select, input:not([type="hidden"]), textarea, [role="menuitem"]';
    const shown = (e: Element) => {
      const box = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      return box.width > 1 && box.height > 1 && style.visibility !== 'hidden' && style.opacity !== '0';
    };
    const nameOf = (e: Element) =>
      e.getAttribute('aria-label') || e.getAttribute('title') || e.getAttribute('role') || e.textContent?.trim().slice(0, 24) || e.tagName.toLowerCase();
    const meets = (a: DOMRect, b: DOMRect) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const within = (a: DOMRect, b: { left: number; top: number; right: number; bottom: number }) =>
      a.left >= b.left - 0.5 && a.top >= b.top - 0.5 && a.right <= b.right + 0.5 && a.bottom <= b.bottom + 0.5;
    const window_ = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    // Outermost layers only: a menu inside a toolbar's layer is drawn as that layer's part.
    const layers = [...document.querySelectorAll(LAYERS)].filter((l) => shown(l) && !l.parentElement?.closest(LAYERS));
    const faults: string[] = [];
    for (const layer of layers) {
      const box = layer.getBoundingClientRect();
      if (!within(box, window_)) faults.push(`${nameOf(layer)} reaches outside the window`);
      for (const control of [...layer.querySelectorAll(CONTROLS)].filter(shown)) {
        const own = control.getBoundingClientRect();
        const card = control.closest('[role="menu"], [role="dialog"], form, [role="toolbar"]') ?? layer;
        if (!within(own, card.getBoundingClientRect())) faults.push(`${nameOf(control)} lies outside ${nameOf(card)}`);
        if (!within(own, window_)) faults.push(`${nameOf(control)} of ${nameOf(layer)} lies outside the window`);
        for (const other of layers) {
          if (other !== layer && meets(own, other.getBoundingClientRect())) faults.push(`${nameOf(other)} lies over ${nameOf(control)} of ${nameOf(layer)}`);
        }
        // Whatever is drawn over the control's middle takes its clicks; a disabled control's
        // not-allowed layer is part of it.
        const hit = document.elementFromPoint(own.left + own.width / 2, own.top + own.height / 2);
        const own_ = hit !== null && (control.contains(hit) || (hit.getAttribute('aria-hidden') === 'true' && hit.parentElement?.contains(control)));
        if (!own_) faults.push(`${hit ? nameOf(hit) : 'nothing'} is drawn over ${nameOf(control)} of ${nameOf(layer)}`);
      }
    }
    return faults;
  });

/** The page's layers with the pointer on each given control in turn: a tooltip counts as a layer. */
async function expectLayersClear(page: Page, hovered: Locator[] = []) {
  expect(await layerFaults(page)).toEqual([]);
  for (const control of hovered) {
    await control.hover();
    expect(await layerFaults(page), await control.evaluate((e) => e.getAttribute('aria-label') ?? e.getAttribute('title') ?? e.textContent)).toEqual([]);
  }
}

async function expectViewInside(view: Locator) {
  await expect(view).toBeVisible();
  const box = await view.boundingBox();
  expect(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= VIEW.width && box.y + box.height <= VIEW.height, JSON.stringify(box)).toBe(true);
}

test.describe('the main page at 1200 × 800', () => {
  test.beforeEach(async ({ page }) => {
    await openMainPage(page, {
      windows: [{ win: { id: 3, title: 'Notes', x: 40, y: 40, width: 500, height: 300 }, picture: picture(500, 300, [40, 160, 60, 255]) }],
    });
    await page.setViewportSize(VIEW);
  });

  test('the views stay inside the window', async ({ page }) => {
    const sidebar = page.getByRole('complementary', { name: 'Capture sidebar' });
    await expectViewInside(page.getByRole('region', { name: 'Workspace' }));
    await deliverCapture(page, picture(640, 400, [188, 32, 38, 255]));
    await expectViewInside(page.getByRole('region', { name: 'Workspace' }));
    await sidebar.getByRole('button', { name: 'Library' }).click();
    await expectViewInside(page.getByRole('region', { name: 'Library' }));
    await sidebar.getByRole('button', { name: 'Settings' }).click();
    await expectViewInside(page.getByRole('region', { name: 'Settings' }));
    await expectLayersClear(page);

    await page.getByRole('region', { name: 'Settings' }).getByRole('button', { name: 'Back' }).click();
    await sidebar.getByRole('button', { name: 'Window' }).click();
    await page.getByRole('region', { name: 'Workspace' }).getByRole('button', { name: /^Capture Window/ }).click();
    await expect(page.getByText('Notes')).toBeVisible();
    await expectLayersClear(page);
  });

  test('the toolbar menus and popovers stay in their cards, and no tooltip covers them', async ({ page }) => {
    await deliverCapture(page, picture(640, 400, [188, 32, 38, 255]));
    const toolbar = page.getByRole('toolbar', { name: 'Editor' });
    const tool = (name: RegExp) => toolbar.getByRole('button', { name });
    await expect(tool(/^Arrow/)).toBeVisible();

    const more = toolbar.getByRole('button', { name: 'More tools' });
    await more.click();
    await expect(page.getByRole('menuitem', { name: /^Crop/ })).toBeVisible();
    await expectLayersClear(page, [more, tool(/^Highlight/), page.getByRole('menuitem', { name: /^Crop/ })]);
    await page.keyboard.press('Escape');

    const colour = toolbar.getByRole('button', { name: /^#/ });
    await colour.click();
    await expect(page.getByRole('dialog', { name: 'Color' })).toBeVisible();
    await expectLayersClear(page, [colour, tool(/^Arrow/)]);
    await page.keyboard.press('Escape');

    const stroke = toolbar.locator('button[aria-expanded]').nth(2);
    await stroke.click();
    await expect(toolbar.getByRole('button', { name: '8px' })).toBeVisible();
    await expectLayersClear(page, [stroke, toolbar.getByRole('button', { name: '8px' })]);
    await page.keyboard.press('Escape');

    await tool(/^Text \(/).click();
    const typeSize = toolbar.locator('button[aria-expanded]').nth(2);
    await typeSize.click();
    await expectLayersClear(page, [typeSize]);
    await page.keyboard.press('Escape');
  });

  for (const [toolName, drag] of [
    ['Text (T)', [[1150, 760], [1150, 760]]],
    ['Speech Bubble (S)', [[900, 600], [1060, 650]]],
    ['Text Box (X)', [[320, 140], [420, 200]]],
  ] as const) {
    test(`the text form of ${toolName} opens inside the window with its buttons in sight`, async ({ page }) => {
      const shot = picture(900, 700, [188, 32, 38, 255]);
      await deliverCapture(page, shot);
      // The drag is made with the bare pointer, which waits for nothing: the stage first holds the picture.
      await expectShown(page, shot);
      await page.getByRole('toolbar', { name: 'Editor' }).getByRole('button', { name: toolName }).click();
      const [[x0, y0], [x1, y1]] = drag;
      await page.mouse.move(x0, y0);
      await page.mouse.down();
      await page.mouse.move(x1, y1, { steps: 4 });
      await page.mouse.up();
      const form = page.getByRole('form', { name: 'Text' });
      await expect(form.getByRole('button', { name: 'Apply text' })).toBeVisible();
      await expectLayersClear(page);
    });
  }
});

/** An overlay of a 1200 × 800 monitor, with element detection on. */
const overlay = async (browser: import('@playwright/test').Browser) => {
  const frozen = `data:image/png;base64,${solidPngBase64(60, 40, [30, 90, 200, 255])}`;
  const { pages, errors } = await openPages(browser, [
    {
      label: 'overlay',
      replies: {
        get_settings: { windowsElementDetectionEnabled: true },
        get_overlay_mode: 'region',
        get_overlay_screenshot: { dataUrl: frozen, width: VIEW.width, height: VIEW.height, offsetX: 0, offsetY: 0 },
        get_overlay_window_info: { width: VIEW.width, height: VIEW.height, screenOffsetX: 0, screenOffsetY: 0 },
        close_overlay_windows: null,
      },
    },
  ]);
  const [page] = pages as [Page];
  await page.setViewportSize(VIEW);
  await ready(page);
  return { page, errors };
};

const selectRegion = async (page: Page, [x0, y0]: readonly [number, number], [x1, y1]: readonly [number, number]) => {
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(x1, y1, { steps: 8 });
  await page.mouse.up();
  await expect(page.getByRole('toolbar', { name: 'Quick edit' })).toBeVisible();
};

test.describe('the quick editor at 1200 × 800', () => {
  // Below the region, above it, and pushed inside the window when the region fills it.
  for (const [where, from, to] of [
    ['below the region', [300, 200], [900, 600]],
    ['above the region', [300, 300], [900, 770]],
    ['over a region that fills the window', [0, 0], [1199, 799]],
    ['at the foot of the window', [300, 200], [900, 660]],
  ] as const) {
    test(`the toolbar ${where}, its save menu and its text forms stay clear of each other`, async ({ browser }) => {
      const { page, errors } = await overlay(browser);
      await selectRegion(page, from, to);
      const toolbar = page.getByRole('toolbar', { name: 'Quick edit' });
      await expectLayersClear(page);

      // The swatches stay together on one row.
      const tops = await toolbar.locator('button[title^="#"]').evaluateAll((swatches) => swatches.map((s) => s.getBoundingClientRect().top));
      expect(new Set(tops).size).toBe(1);

      await toolbar.getByRole('button', { name: 'Save options' }).click();
      await expect(page.getByRole('menu', { name: 'Save options' })).toBeVisible();
      await expectLayersClear(page);
      await page.keyboard.press('Escape');

      for (const name of ['Speech bubble (S)', 'Text (T)']) {
        await toolbar.getByRole('button', { name }).click();
        const box = await page.getByTestId('quick-editor-stage').boundingBox();
        const x = (box?.x ?? 0) + (box?.width ?? 0) - 30;
        const y = (box?.y ?? 0) + (box?.height ?? 0) - 30;
        await page.mouse.move(x - 120, y - 80);
        await page.mouse.down();
        await page.mouse.move(x, y, { steps: 4 });
        await page.mouse.up();
        await expect(page.getByRole('form', { name: 'Text' }).getByRole('button', { name: 'Apply text' })).toBeVisible();
        await expectLayersClear(page);
        await page.getByRole('form', { name: 'Text' }).getByRole('button', { name: 'Cancel text' }).click();
      }
      expect(errors).toEqual([]);
    });
  }

  test('the stroke width box is drawn by the page in readable colours', async ({ browser }) => {
    const { page } = await overlay(browser);
    await selectRegion(page, [300, 200], [900, 600]);
    const look = await page.getByRole('combobox', { name: 'Stroke width' }).evaluate((e) => {
      const style = getComputedStyle(e);
      return { appearance: style.appearance, color: style.color, background: style.backgroundColor };
    });
    // The desktop theme's own box ignores the page's colours, leaving white text on its light grey.
    expect(look).toEqual({ appearance: 'none', color: 'rgb(255, 255, 255)', background: 'rgb(44, 56, 82)' });
  });
});

test('the element label stays on the monitor when the element meets its top or left edge', async ({ browser }) => {
  const { page, errors } = await overlay(browser);
  for (const element of [
    { x: 0, y: 0, width: 400, height: 300 },
    { x: 200, y: 10, width: 400, height: 300 },
    { x: -40, y: -20, width: 400, height: 300 },
    { x: 300, y: 200, width: 400, height: 300 },
  ]) {
    await page.evaluate((e) => window.__emitFromHost?.('overlay-hover-detected', { screenX: 10, screenY: 10, elements: [{ ...e, name: 'Notes', type: 'window' }] }), element);
    const label = page.getByText(`Notes - ${element.width} x ${element.height}`);
    await expect(label).toBeVisible();
    // Its box glides to a new element.
    await expect.poll(async () => (await page.getByTestId('overlay-highlight').boundingBox())?.y).toBe(element.y);
    const box = await label.boundingBox();
    expect(box && box.x >= 0 && box.y >= 0 && box.y + box.height <= VIEW.height, `${JSON.stringify(element)}: ${JSON.stringify(box)}`).toBe(true);
    // Above the element where there is room.
    if (element.y >= 32) expect(box && box.y + box.height <= element.y).toBe(true);
  }
  expect(errors).toEqual([]);
});
