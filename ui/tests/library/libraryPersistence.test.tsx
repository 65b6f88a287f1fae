import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import type { Screenshot } from '../../src/shared/screenshot.ts';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import { setHostForTests } from '../../src/bridge/core.ts';
import { convertFileSrc } from '../../src/bridge/index.ts';
import { createFakeHost, type FakeHost } from '../../src/bridge/fake.ts';
import { finishCapture } from '../../src/capture/finishCapture.ts';
import type { LibraryPathChange, LibraryWriteResult, ScreenshotLibrary } from '../../src/shared/store/screenshotLibrary.ts';
import { useApp } from '../../src/shared/store/useApp.ts';

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const shot = (id: string): Screenshot => ({ id, name: id, dataUrl: `blob:tarn/${id}`, timestamp: 1, width: 4, height: 3, annotations: [] });

function deferred<T>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (error: unknown) => void = () => undefined;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function renderStore(library: ScreenshotLibrary) {
  const wrapper = ({ children }: { children: ReactNode }) => <AppProvider library={library}>{children}</AppProvider>;
  return renderHook(() => useApp(), { wrapper });
}

describe('library persistence', () => {
  let load: ReturnType<typeof deferred<Screenshot[]>>;
  let writes: { ids: string[]; done: ReturnType<typeof deferred<LibraryWriteResult>> }[];
  let library: ScreenshotLibrary;
  let host: FakeHost;
  const answers = () => host.calls.filter((c) => c.command === 'main_page_ready_to_quit').length;
  const finishWrite = async (changes: LibraryPathChange[] = []) => {
    writes.at(-1)?.done.resolve({ changes });
    await advance(0);
  };

  beforeEach(() => {
    vi.useFakeTimers();
    host = createFakeHost();
    host.handle('main_page_ready_to_quit', null);
    setHostForTests(host);
    load = deferred<Screenshot[]>();
    writes = [];
    library = {
      load: () => load.promise,
      deleteImage: () => Promise.resolve(),
      write: vi.fn((list: readonly Screenshot[]) => {
        const done = deferred<LibraryWriteResult>();
        writes.push({ ids: list.map((s) => s.id), done });
        return done.promise;
      }),
    };
  });
  afterEach(() => {
    cleanup();
    setHostForTests(null);
    vi.useRealTimers();
  });

  it('merges what arrived during the load first and writes only once the load has ended', async () => {
    const { result } = renderStore(library);
    act(() => result.current.addScreenshot(shot('fresh')));
    await advance(500);
    expect(writes).toHaveLength(0);

    load.resolve([shot('saved'), shot('fresh')]);
    await advance(0);
    expect(result.current.screenshots.map((s) => s.id)).toEqual(['fresh', 'saved']);
    expect(result.current.activeScreenshot?.id).toBe('fresh');
    await advance(119);
    expect(writes).toHaveLength(0);
    await advance(1);
    expect(writes.map((w) => w.ids)).toEqual([['fresh', 'saved']]);
  });

  it('removes a capture file the library has copied once no screenshot is shown from it', async () => {
    host.handle('fs.remove', null);
    const removed = () => host.calls.filter((c) => c.command === 'fs.remove').map((c) => c.args.path);
    const capture = '/run/u/tarn-screenshot-captures/scroll-1.png';
    const copy = '/data/library/images/a.png';
    const { result } = renderStore(library);
    load.resolve([]);
    await advance(0);
    act(() => result.current.addScreenshot({ ...shot('a'), dataUrl: convertFileSrc(capture), originalFilePath: capture }));
    await advance(120);
    await finishWrite([{ id: 'a', path: copy }]);
    // Still shown from the capture file.
    expect(result.current.activeScreenshot).toMatchObject({ id: 'a', originalFilePath: copy, dataUrl: convertFileSrc(capture) });
    expect(removed()).toEqual([]);

    act(() => result.current.addScreenshot(shot('b')));
    expect(result.current.screenshots.find((s) => s.id === 'a')?.dataUrl).toBe(convertFileSrc(copy));
    expect(removed()).toEqual([capture]);
    await advance(120);
    await finishWrite();
    expect(removed()).toEqual([capture]);
  });

  it('keeps a capture file whose copy failed, and one outside the captures folder', async () => {
    host.handle('fs.remove', null);
    const { result } = renderStore(library);
    load.resolve([]);
    await advance(0);
    const elsewhere = '/home/u/Pictures/shot.png';
    const capture = '/run/u/tarn-screenshot-captures/native-selector-1.png';
    act(() => result.current.addScreenshot({ ...shot('a'), dataUrl: convertFileSrc(elsewhere), originalFilePath: elsewhere }));
    act(() => result.current.addScreenshot({ ...shot('c'), dataUrl: convertFileSrc(capture), originalFilePath: capture }));
    await advance(120);
    writes.at(-1)?.done.resolve({ changes: [{ id: 'a', path: '/data/library/images/a.png' }], unsaved: 'c: disk full' });
    await advance(0);
    act(() => result.current.addScreenshot(shot('b')));
    expect(host.calls.filter((c) => c.command === 'fs.remove')).toEqual([]);
  });

  it('turns a burst of changes into one write of the latest list, and writes one at a time', async () => {
    const { result } = renderStore(library);
    load.resolve([]);
    await advance(120);
    await finishWrite();

    for (const id of ['a', 'b', 'c']) {
      act(() => result.current.addScreenshot(shot(id)));
      await advance(50);
    }
    await advance(70);
    expect(writes.map((w) => w.ids)).toEqual([[], ['c', 'b', 'a']]);

    // Changes while that write runs collapse into one follow-up, which takes the list of its own moment.
    act(() => result.current.addScreenshot(shot('d')));
    await advance(120);
    act(() => result.current.addScreenshot(shot('e')));
    await advance(120);
    expect(writes).toHaveLength(2);
    await finishWrite();
    expect(writes.map((w) => w.ids).at(-1)).toEqual(['e', 'd', 'c', 'b', 'a']);
    expect(writes).toHaveLength(3);
  });

  it('points screenshots at their library copies, which leads to one more write', async () => {
    const { result } = renderStore(library);
    load.resolve([]);
    await advance(0);
    act(() => result.current.addScreenshot(shot('a')));
    await advance(120);
    await finishWrite([{ id: 'a', path: '/data/library/images/a.png' }]);
    expect(result.current.screenshots[0]?.originalFilePath).toBe('/data/library/images/a.png');
    expect(result.current.activeScreenshot?.originalFilePath).toBe('/data/library/images/a.png');
    await advance(120);
    expect(writes).toHaveLength(2);
  });

  it('writes at once when the page is hidden, and tries again after a failed write', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { result } = renderStore(library);
    load.resolve([]);
    await advance(120);
    await finishWrite();

    act(() => result.current.addScreenshot(shot('a')));
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
    await advance(0);
    expect(writes.map((w) => w.ids)).toEqual([[], ['a']]);
    await finishWrite();
    await advance(500);
    expect(writes).toHaveLength(2);
    Reflect.deleteProperty(document, 'visibilityState');

    vi.mocked(library.write!).mockImplementationOnce(() => Promise.reject('disk full'));
    act(() => result.current.addScreenshot(shot('b')));
    await advance(120);
    expect(error).toHaveBeenCalledWith('Failed to persist screenshot library:', 'disk full');
    act(() => result.current.addScreenshot(shot('c')));
    await advance(120);
    expect(writes.map((w) => w.ids).at(-1)).toEqual(['c', 'b', 'a']);
    error.mockRestore();
  });

  it.each([
    { outcome: 'saved', end: (w: (typeof writes)[number]) => w.done.resolve({ changes: [] }) },
    { outcome: 'failed', end: (w: (typeof writes)[number]) => w.done.reject('disk full') },
  ])('answers a quit request once the write in flight and the pending one have $outcome', async ({ end }) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { result } = renderStore(library);
    load.resolve([]);
    await advance(120);
    await finishWrite();

    act(() => result.current.addScreenshot(shot('a')));
    await advance(120);
    // 'b' waits for its quiet time while the write of 'a' runs.
    act(() => result.current.addScreenshot(shot('b')));
    act(() => host.emitFromBackend('app-quit-requested'));
    await advance(0);
    expect(writes.map((w) => w.ids)).toEqual([[], ['a']]);
    expect(answers()).toBe(0);

    end(writes[1]!);
    await advance(0);
    expect(writes.map((w) => w.ids)).toEqual([[], ['a'], ['b', 'a']]);
    expect(answers()).toBe(0);
    end(writes[2]!);
    await advance(0);
    expect(answers()).toBe(1);
    expect(writes).toHaveLength(3);
    error.mockRestore();
  });

  it('writes a capture still on its way into the store before answering a quit request', async () => {
    const copied = deferred<null>();
    for (const [command, reply] of Object.entries({ get_settings: {}, auto_save_image: null, 'image.from_bytes': 3, 'resources.close': null })) {
      host.handle(command, reply);
    }
    host.handle('clipboard.write_image', () => copied.promise);
    const { result } = renderStore(library);
    load.resolve([]);
    await advance(120);
    await finishWrite();

    // Added only once its clipboard copy has ended.
    const bytes = new Uint8Array([137, 80, 78, 71]);
    void finishCapture({ ...shot('late'), originalBytes: bytes }, 'fullscreen', bytes, {}, result.current.addScreenshot);
    act(() => host.emitFromBackend('app-quit-requested'));
    await advance(500);
    expect(writes).toHaveLength(1);
    expect(answers()).toBe(0);

    copied.resolve(null);
    await advance(0);
    expect(writes.map((w) => w.ids).at(-1)).toEqual(['late']);
    await finishWrite();
    expect(answers()).toBe(1);
  });

  it('answers a quit request at once, writing nothing, before the saved library was read', async () => {
    renderStore(library);
    await advance(0);
    act(() => host.emitFromBackend('app-quit-requested'));
    await advance(0);
    expect(answers()).toBe(1);
    expect(writes).toHaveLength(0);
  });
});
