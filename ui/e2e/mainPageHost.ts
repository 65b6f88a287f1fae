import { expect, type Page } from '@playwright/test';
import { solidPngBase64 } from './pngFixture.ts';

export interface HostCall {
  command: string;
  args: Record<string, unknown>;
}

/** A picture the fake host hands out, as PNG base64 with its size. */
export interface HostPicture {
  png: string;
  width: number;
  height: number;
}

export interface HostWindow {
  id: number;
  title: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface HostOptions {
  /** The reply to "capture_screen", whatever the mode. */
  screen?: HostPicture;
  /** "get_windows" lists these; "capture_window" answers with the picture of the asked window. */
  windows?: { win: HostWindow; picture: HostPicture }[];
  /** The window label the host injects; "main" unless given. */
  label?: string;
  /** Fixed replies by command name, taking precedence over the canned ones. */
  replies?: Record<string, unknown>;
  /** Writes of paths that begin with one of these fail, as on a full disk. */
  failingWrites?: string[];
  /** Emits reach this page's own listeners and `window.__relayEmit`, which a test may bind to other pages. */
  deliverEmits?: boolean;
}

declare global {
  interface Window {
    __hostCalls?: HostCall[];
    __hostFiles?: Map<string, Uint8Array>;
    __emitFromHost?: (event: string, payload: unknown) => void;
    __relayEmit?: (event: string, payload: unknown) => Promise<void>;
    /** Reads of paths holding this text wait until `__releaseReads`, as from a slow disk. */
    __holdReads?: (pathPart: string) => void;
    __releaseReads?: () => void;
  }
}

export const DATA_DIR = '/home/ada/.local/share/com.tarn.screenshot';

export function picture(width: number, height: number, rgba: [number, number, number, number]): HostPicture {
  return { png: solidPngBase64(width, height, rgba), width, height };
}

/** An in-page host for the main page: canned replies, a file store for the library, every call recorded. */
export async function installMainPageHost(page: Page, options: HostOptions = {}) {
  await page.addInitScript(
    ({ dataDir, screen, windows, label, fixed, failingWrites, deliverEmits }) => {
      const bytesOf = (base64: string) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const reply = (p: { png: string; width: number; height: number }) => ({ data: bytesOf(p.png), width: p.width, height: p.height });
      const calls: HostCall[] = [];
      const files = new Map<string, Uint8Array>();
      const keptPieces = new Map<string, Map<string, string>>();
      const listeners = new Map<string, Set<(e: { event: string; payload: unknown }) => void>>();
      window.__hostCalls = calls;
      window.__hostFiles = files;
      window.__emitFromHost = (event, payload) => {
        for (const handler of listeners.get(event) ?? []) handler({ event, payload });
      };
      let held: { pathPart: string; waiting: (() => void)[] } | null = null;
      window.__holdReads = (pathPart) => {
        held = { pathPart, waiting: [] };
      };
      window.__releaseReads = () => {
        const waiting = held?.waiting ?? [];
        held = null;
        for (const go of waiting) go();
      };
      const pathOf = (args: Record<string, unknown>) =>
        (args.options as { baseDir?: string } | undefined)?.baseDir === 'AppLocalData' ? `${dataDir}/${String(args.path)}` : String(args.path);
      const replies: Record<string, (args: Record<string, unknown>) => unknown> = {
        get_settings: () => ({}),
        take_initial_capture_mode: () => null,
        main_page_listening: () => null,
        'path.resolve_directory': () => dataDir,
        'path.join': (args) => (args.paths as string[]).join('/'),
        'fs.exists': (args) => files.has(pathOf(args)),
        'fs.read_dir': (args) => {
          const prefix = `${pathOf(args)}/`;
          return [...files.keys()]
            .filter((path) => path.startsWith(prefix) && !path.slice(prefix.length).includes('/'))
            .map((path) => ({ name: path.slice(prefix.length), isFile: true, isDirectory: false, isSymlink: false }));
        },
        'fs.read_file': (args) => {
          const read = () => {
            const data = files.get(pathOf(args));
            if (!data) throw `failed to open file at path: ${pathOf(args)} with error: No such file or directory`;
            return data;
          };
          const gate = held;
          if (!gate || !pathOf(args).includes(gate.pathPart)) return read();
          return new Promise((resolve, reject) =>
            gate.waiting.push(() => {
              try {
                resolve(read());
              } catch (error) {
                reject(error);
              }
            }),
          );
        },
        'fs.write_file': (args) => {
          const path = String(args.path);
          if (failingWrites.some((start) => path.startsWith(start))) throw `failed to write file at path: ${path} with error: No space left on device`;
          files.set(pathOf(args), args.data as Uint8Array);
          return null;
        },
        // As the back end assembles it: keyed texts are kept for the next write of the same file.
        'fs.write_file_pieces': (args) => {
          const path = String(args.path);
          if (failingWrites.some((start) => path.startsWith(start))) throw `failed to write file at path: ${path} with error: No space left on device`;
          const before = keptPieces.get(pathOf(args)) ?? new Map<string, string>();
          const kept = new Map<string, string>();
          const pieces = args.pieces as { key?: string; text?: string }[];
          for (const { key, text } of pieces) if (key !== undefined && text !== undefined) kept.set(key, text);
          let whole = '';
          for (const { key, text } of pieces) {
            const known = text ?? kept.get(String(key)) ?? before.get(String(key));
            if (known === undefined) throw `invalid args \`pieces\` for command \`write_file_pieces\`: the piece ${String(key)} is not kept; send its text`;
            if (key !== undefined) kept.set(key, known);
            whole += known;
          }
          keptPieces.set(pathOf(args), kept);
          files.set(pathOf(args), new TextEncoder().encode(whole));
          return null;
        },
        'image.from_bytes': () => 1,
        'event.emit': (args) => {
          if (!deliverEmits) return null;
          const event = String(args.event);
          // Through JSON, as across the host; then to the other pages' overlays or main page.
          const payload: unknown = args.payload === undefined ? undefined : JSON.parse(JSON.stringify(args.payload));
          // Delivered later, as by the host, never inside the sender's call.
          return Promise.resolve().then(async () => {
            window.__emitFromHost?.(event, payload);
            await window.__relayEmit?.(event, payload);
            return null;
          });
        },
        capture_screen: () => (screen ? reply(screen) : null),
        get_windows: () => windows.map((w) => w.win),
        capture_window: (args) => {
          const found = windows.find((w) => w.win.id === args.windowId);
          return found ? reply(found.picture) : null;
        },
      };
      window.__TARN__ = {
        label,
        invoke(command: string, args: object = {}) {
          calls.push({ command, args: args as Record<string, unknown> });
          if (command in fixed) return Promise.resolve(fixed[command]);
          const answer = replies[command];
          // The host rejects with text.
          try {
            return Promise.resolve(answer ? answer(args as Record<string, unknown>) : null);
          } catch (error) {
            return Promise.reject(error);
          }
        },
        addListener(event: string, handler: (e: { event: string; payload: unknown }) => void) {
          let set = listeners.get(event);
          if (!set) listeners.set(event, (set = new Set()));
          set.add(handler);
          return () => void set.delete(handler);
        },
      };
    },
    { dataDir: DATA_DIR, screen: options.screen, windows: options.windows ?? [], label: options.label ?? 'main', fixed: options.replies ?? {}, failingWrites: options.failingWrites ?? [], deliverEmits: options.deliverEmits ?? false },
  );
}

export const hostCalls = (page: Page, command: string) =>
  page.evaluate((name) => (window.__hostCalls ?? []).filter((c) => c.command === name).map((c) => c.args), command);

/** Opens the main page on the fake host and collects page errors into the returned list. */
export async function openMainPage(page: Page, options: HostOptions = {}): Promise<string[]> {
  const errors: string[] = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => {
    // Chromium has no asset scheme; the page then reads the picture file through the host.
    if (msg.type() === 'error' && !msg.location().url.startsWith('asset://')) errors.push(msg.text());
  });
  await page.setViewportSize({ width: 1280, height: 800 });
  await installMainPageHost(page, options);
  await page.goto('/');
  await expect(page.getByRole('region', { name: 'Workspace' }).getByRole('status')).toContainText('Ready');
  // The capture flow listens once the workspace is up.
  await expect.poll(async () => (await hostCalls(page, 'event.listen')).map((a) => a.event)).toContain('native-screenshot-captured');
  return errors;
}

/** Delivers a capture the way the back end's native selector does. */
export async function deliverCapture(page: Page, shot: HostPicture) {
  await page.evaluate(({ png, width, height }) => {
    const data = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    window.__emitFromHost?.('native-screenshot-captured', { data, width, height });
  }, shot);
}

/** The workspace's picture and status, to check which capture is shown. */
export async function expectShown(page: Page, shot: HostPicture) {
  const workspace = page.getByRole('region', { name: 'Workspace' });
  const img = workspace.getByRole('img', { name: /^Screenshot / });
  await expect(img).toBeVisible();
  await expect(workspace.getByRole('status')).toContainText(`${shot.width} × ${shot.height}`);
  // The stage carries the size of the picture it has loaded.
  await expect(img).toHaveAttribute('data-picture-width', String(shot.width));
  await expect(img).toHaveAttribute('data-picture-height', String(shot.height));
}
