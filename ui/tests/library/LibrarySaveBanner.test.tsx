import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, renderHook, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import { useApp } from '../../src/shared/store/useApp.ts';
import { LibrarySaveBanner } from '../../src/library/LibrarySaveBanner.tsx';
import { createScreenshotLibrary } from '../../src/library/screenshotLibrary.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { DATA_DIR, installMemoryFs } from './memoryFs.ts';
import { shot } from './libraryShot.ts';

const banner = (reason: string) => `The library cannot be saved: ${reason}. New captures and edits stay in this session only.`;
const captureBanner = (reason: string) => `Not every capture could be saved to the library: ${reason}.`;
const NO_SPACE = (path: string) => `failed to write file at path: ${path} with error: No space left on device`;

describe('library save banner', () => {
  const host = useFakeHost();
  let fs: ReturnType<typeof installMemoryFs>;
  /** Paths whose writes fail, as a full disk would make them. */
  let failing: Set<string>;

  beforeEach(() => {
    fs = installMemoryFs(host());
    failing = new Set();
    host().handle('fs.write_file', (args: Record<string, unknown>) => {
      const path = String(args.path);
      if (failing.has(path)) throw NO_SPACE(path);
      fs.put(path, args.data as Uint8Array);
      return null;
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  function renderMain() {
    const library = createScreenshotLibrary({ decodeSize: () => Promise.resolve({ width: 4, height: 3 }) });
    const wrapper = ({ children }: { children: ReactNode }) => (
      <AppProvider library={library}>
        <LibrarySaveBanner />
        {children}
      </AppProvider>
    );
    return renderHook(() => useApp(), { wrapper });
  }
  const manifestIds = () =>
    (JSON.parse(fs.text('library/manifest.json') ?? '{"screenshots":[]}') as { screenshots: { id: string }[] }).screenshots.map((e) => e.id);

  it('tells where a saved library that could not be read was set aside, until dismissed', async () => {
    fs.put('library/manifest.json', '{"version":1,"screenshots":[{"id":"a"');
    fs.put('library/images/a.png', new Uint8Array([137, 80, 78, 71]));
    const { result } = renderMain();
    await waitFor(() => expect(result.current.libraryLoaded).toBe(true));
    const aside = fs.names().find((name) => /^library\/manifest\.corrupt-\d+\.json$/.test(name));
    expect(aside).toBeDefined();
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe(
      `DismissThe saved library could not be read. It was set aside as ${DATA_DIR}/${aside}, which keeps its names and annotations; its pictures are offered again as recovered captures.`,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();
  }, 30000);

  it.each([
    {
      name: 'a manifest folder that cannot be set aside',
      arrange: () => {
        fs.put('library/manifest.json', '', 0, 'directory');
        host().handle('fs.rename', () => {
          throw 'failed to rename path: library/manifest.json with error: Operation not permitted';
        });
      },
      text: banner(
        'library/manifest.json cannot be read and cannot be set aside (failed to rename path: library/manifest.json with error: Operation not permitted)',
      ),
      manifest: 'the folder',
    },
    {
      name: 'a picture that cannot be written',
      arrange: () => failing.add('library/images/new.png'),
      // The library was saved all the same, only without the capture.
      text: captureBanner(`the picture of Screenshot new could not be written (${NO_SPACE('library/images/new.png')})`),
      manifest: [],
    },
    {
      name: 'a manifest that cannot be written',
      arrange: () => failing.add('library/manifest.json'),
      text: banner(NO_SPACE('library/manifest.json')),
      manifest: 'none',
    },
  ] as const)('shows why the library cannot be saved: $name', async ({ arrange, text, manifest }) => {
    arrange();
    const { result } = renderMain();
    await waitFor(() => expect(result.current.libraryLoaded).toBe(true));
    act(() => result.current.addScreenshot(shot('new')));

    expect((await screen.findByRole('alert')).textContent).toBe(`Dismiss${text}`);
    const pictureSaved = !failing.has('library/images/new.png');
    expect(fs.names().includes('library/images/new.png')).toBe(pictureSaved);
    if (manifest === 'the folder') expect(fs.odd('library/manifest.json')).toBe('directory');
    else if (manifest === 'none') expect(fs.names()).not.toContain('library/manifest.json');
    else expect(manifestIds()).toEqual(manifest);
  });

  // The picture of a capture is in the folder before the manifest names it. A manifest the disk
  // refused leaves it there, so it is kept for the next save, which comes by itself: the entry is
  // listed once the disk takes the manifest again, with no change needed to start a write.
  it('after a refused manifest the picture is kept and listed by a save that comes by itself', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      failing.add('library/manifest.json');
      const { result } = renderMain();
      await waitFor(() => expect(result.current.libraryLoaded).toBe(true));
      act(() => result.current.addScreenshot(shot('new')));
      expect((await screen.findByRole('alert')).textContent).toBe(`Dismiss${banner(NO_SPACE('library/manifest.json'))}`);
      expect(fs.names()).toContain('library/images/new.png');

      failing.clear();
      await act(() => vi.advanceTimersByTimeAsync(30_000));
      await waitFor(() => expect(manifestIds()).toEqual(['new']));
      await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows nothing while writes succeed, clears itself after one, and can be dismissed', async () => {
    const { result } = renderMain();
    await waitFor(() => expect(result.current.libraryLoaded).toBe(true));
    act(() => result.current.addScreenshot(shot('a')));
    await waitFor(() => expect(manifestIds()).toEqual(['a']));
    expect(screen.queryByRole('alert')).toBeNull();

    failing.add('library/images/b.png');
    act(() => result.current.addScreenshot(shot('b')));
    expect((await screen.findByRole('alert')).textContent).toMatch(/^DismissNot every capture could be saved to the library: /);
    failing.clear();
    act(() => result.current.addScreenshot(shot('c')));
    await waitFor(() => expect(manifestIds()).toEqual(['c', 'b', 'a']));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());

    failing.add('library/manifest.json');
    act(() => result.current.addScreenshot(shot('d')));
    expect((await screen.findByRole('alert')).textContent).toBe(`Dismiss${banner(NO_SPACE('library/manifest.json'))}`);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
