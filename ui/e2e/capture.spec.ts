import { expect, test, type Page } from '@playwright/test';
import { solidPngBase64 } from './pngFixture.ts';

interface CaptureCall {
  command: string;
  args: Record<string, unknown>;
}

declare global {
  interface Window {
    __captureCalls?: CaptureCall[];
    __libraryFiles?: Map<string, Uint8Array>;
    __emitFromBackend?: (event: string, payload: unknown) => void;
  }
}

const DATA_DIR = '/home/ada/.local/share/com.tarn.screenshot';

// An in-page host: replies for the commands the main page sends, a file store for the
// library, and a way to deliver back-end events.
async function installHost(page: Page) {
  await page.addInitScript((dataDir) => {
    const calls: CaptureCall[] = [];
    const files = new Map<string, Uint8Array>();
    const listeners = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
    window.__captureCalls = calls;
    window.__libraryFiles = files;
    window.__emitFromBackend = (event, payload) => {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    };
    const pathOf = (args: Record<string, unknown>) =>
      (args.options as { baseDir?: string } | undefined)?.baseDir === 'AppLocalData' ? `${dataDir}/${String(args.path)}` : String(args.path);
    const replies: Record<string, (args: Record<string, unknown>) => unknown> = {
      get_settings: () => ({}),
      take_initial_capture_mode: () => null,
      'path.resolve_directory': () => dataDir,
      'path.join': (args) => (args.paths as string[]).join('/'),
      'fs.exists': (args) => files.has(pathOf(args)),
      'fs.read_dir': () => [],
      'fs.write_file': (args) => {
        files.set(pathOf(args), args.data as Uint8Array);
        return null;
      },
      'image.from_bytes': () => 1,
    };
    window.__TARN__ = {
      label: 'main',
      invoke(command: string, args: object = {}) {
        calls.push({ command, args: args as Record<string, unknown> });
        const reply = replies[command];
        return Promise.resolve(reply ? reply(args as Record<string, unknown>) : null);
      },
      addListener(event: string, handler: (e: { event: string; payload: unknown }) => void) {
        let set = listeners.get(event);
        if (!set) listeners.set(event, (set = new Set()));
        set.add(handler);
        return () => void set.delete(handler);
      },
    };
  }, DATA_DIR);
}

test('a capture from the back end opens in the workspace and is kept in the library', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  await page.setViewportSize({ width: 1280, height: 800 });
  await installHost(page);
  await page.goto('/');

  const workspace = page.getByRole('region', { name: 'Workspace' });
  await expect(workspace.getByText('Capture region')).toBeVisible();
  await expect(workspace.getByRole('status')).toContainText('Ready');
  // The capture flow listens once the workspace is up.
  await expect.poll(() => page.evaluate(() => window.__captureCalls?.filter((c) => c.command === 'event.listen').map((c) => c.args.event))).toContain(
    'native-screenshot-captured',
  );

  await page.evaluate((base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    window.__emitFromBackend?.('native-screenshot-captured', { data, width: 640, height: 400 });
  }, solidPngBase64(640, 400, [188, 32, 38, 255]));

  const picture = workspace.getByRole('img', { name: /^Screenshot / });
  await expect(picture).toBeVisible();
  expect(await picture.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(640);
  await expect(workspace.getByRole('status')).toContainText('640 × 400');
  await expect(workspace.getByRole('button', { name: 'Capture Region' })).toBeVisible();

  const recent = page.getByRole('region', { name: 'Recent' });
  await expect(recent.getByRole('img', { name: /^Screenshot / })).toBeVisible();
  const commands = await page.evaluate(() => window.__captureCalls?.map((c) => c.command) ?? []);
  expect(commands).toEqual(expect.arrayContaining(['window.show', 'image.from_bytes', 'clipboard.write_image']));

  // The library gets the picture and a manifest that names it.
  const manifest = async () =>
    page.evaluate((dir) => {
      const bytes = window.__libraryFiles?.get(`${dir}/library/manifest.json`);
      return bytes ? (JSON.parse(new TextDecoder().decode(bytes)) as { screenshots: { id: string; imageRelativePath: string }[] }) : null;
    }, DATA_DIR);
  await expect.poll(async () => (await manifest())?.screenshots.length).toBe(1);
  const [entry] = (await manifest())?.screenshots ?? [];
  expect(await page.evaluate((path) => window.__libraryFiles?.get(path)?.length ?? 0, `${DATA_DIR}/${entry?.imageRelativePath}`)).toBeGreaterThan(0);

  await page.screenshot({ path: 'test-results/capture-workspace.png' });

  await page.getByRole('complementary', { name: 'Capture sidebar' }).getByRole('button', { name: 'Library' }).click();
  const library = page.getByRole('region', { name: 'Library' });
  await expect(library.getByText('1 item ready to reopen.')).toBeVisible();
  await library.getByRole('button', { name: /^Screenshot / }).click();
  await expect(picture).toBeVisible();
  expect(errors).toEqual([]);
});
