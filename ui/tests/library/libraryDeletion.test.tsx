import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { ScreenshotLibrary } from '../../src/shared/store/screenshotLibrary.ts';
import { useApp } from '../../src/shared/store/useApp.ts';
import { createScreenshotLibrary } from '../../src/library/screenshotLibrary.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { DATA_DIR, installMemoryFs } from './memoryFs.ts';
import { shot } from './libraryShot.ts';

const decodeSize = () => Promise.resolve({ width: 4, height: 3 });

function deferred() {
  let resolve: () => void = () => undefined;
  const promise = new Promise<void>((done) => (resolve = done));
  return { promise, resolve };
}

// The whole path a deletion takes on the main page: the store, the writer's queue, the library and its folder.
describe('deleting a saved screenshot', () => {
  const host = useFakeHost();
  let fs: ReturnType<typeof installMemoryFs>;
  let error: ReturnType<typeof vi.spyOn>;
  let started: number;
  let running: number;

  beforeEach(() => {
    fs = installMemoryFs(host());
    started = 0;
    running = 0;
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  function renderMain() {
    const library = createScreenshotLibrary({ decodeSize });
    const counted: ScreenshotLibrary = {
      ...library,
      write: (list) => {
        started += 1;
        running += 1;
        return library.write!(list).finally(() => (running -= 1));
      },
    };
    const wrapper = ({ children }: { children: ReactNode }) => <AppProvider library={counted}>{children}</AppProvider>;
    return renderHook(() => useApp(), { wrapper });
  }
  /** Until no write runs and none has started for longer than the quiet time before one. */
  async function settle() {
    for (let seen = -1; seen !== started || running > 0; ) {
      seen = started;
      await act(() => new Promise((done) => setTimeout(done, 300)));
    }
  }
  const manifestIds = () =>
    (JSON.parse(fs.text('library/manifest.json') ?? '{"screenshots":[]}') as { screenshots: { id: string }[] }).screenshots.map((e) => e.id);
  /** What the next start shows. */
  const nextStart = async () => (await createScreenshotLibrary({ decodeSize }).load()).map((s) => s.id);

  it.each([
    ['a picture written before its own', 'library/images/b.png'],
    ['its own picture', 'library/images/a.png'],
    ['the manifest', 'library/manifest.json'],
  ])('stays deleted when it is deleted while a write is at %s', async (_name, heldPath) => {
    const { result } = renderMain();
    await waitFor(() => expect(result.current.libraryLoaded).toBe(true));
    if (heldPath === 'library/manifest.json') {
      // Its picture and entry are saved already.
      act(() => result.current.addScreenshot(shot('a')));
      await settle();
      expect(manifestIds()).toEqual(['a']);
    }
    const gate = deferred();
    let held = false;
    host().handle('fs.write_file', async (args: Record<string, unknown>) => {
      const path = String(args.path);
      if (path === heldPath && !held) {
        held = true;
        await gate.promise;
      }
      fs.put(path, args.data as Uint8Array);
      return null;
    });

    act(() => {
      if (heldPath !== 'library/manifest.json') result.current.addScreenshot(shot('a'));
      result.current.addScreenshot(shot('b'));
    });
    await waitFor(() => expect(held).toBe(true));
    act(() => result.current.deleteScreenshot('a'));
    gate.resolve();
    await settle();

    expect(result.current.screenshots.map((s) => s.id)).toEqual(['b']);
    expect(fs.names().filter((name) => name.startsWith('library/images/'))).toEqual(['library/images/b.png']);
    expect(manifestIds()).toEqual(['b']);
    expect(await nextStart()).toEqual(['b']);
  });

  it('stays deleted when removing its picture fails once, and a later write removes it', async () => {
    let failures = 1;
    host().handle('fs.remove', (args: Record<string, unknown>) => {
      const path = String(args.path);
      if (path === 'library/images/a.png' && failures-- > 0) throw `failed to remove path: ${path} with error: Permission denied`;
      if (!fs.files.delete(`${DATA_DIR}/${path}`)) throw `Failed to remove ${path}: No such file or directory`;
      return null;
    });
    const { result } = renderMain();
    await waitFor(() => expect(result.current.libraryLoaded).toBe(true));
    act(() => result.current.addScreenshot(shot('a')));
    await settle();
    expect(manifestIds()).toEqual(['a']);

    act(() => result.current.deleteScreenshot('a'));
    await settle();
    expect(failures).toBe(0);
    expect(error).toHaveBeenCalledWith(expect.any(String), 'failed to remove path: library/images/a.png with error: Permission denied');
    expect(manifestIds()).toEqual([]);
    // Its picture is still there, but a start in between does not take it back.
    expect(fs.names()).toContain('library/images/a.png');
    expect(await nextStart()).toEqual([]);

    act(() => result.current.addScreenshot(shot('c')));
    await settle();
    expect(fs.names()).not.toContain('library/images/a.png');
    expect(manifestIds()).toEqual(['c']);
    expect(await nextStart()).toEqual(['c']);
  });
});
