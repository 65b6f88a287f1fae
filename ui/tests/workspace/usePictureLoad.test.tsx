import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import type { Screenshot } from '../../src/shared/screenshot.ts';
import { decodeAhead } from '../../src/shared/pictureDecode.ts';
import { usePictureLoad } from '../../src/workspace/usePictureLoad.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const shot = (extra: Partial<Screenshot> = {}): Screenshot => ({
  id: 's1',
  name: 's1',
  dataUrl: 'blob:tarn/s1',
  timestamp: 1,
  width: 10,
  height: 10,
  annotations: [],
  ...extra,
});

describe('usePictureLoad', () => {
  const host = useFakeHost();
  const loads: string[] = [];

  beforeEach(() => {
    loads.length = 0;
    host().handle('fs.read_file', new Uint8Array([137, 80, 78, 71]));
    vi.spyOn(HTMLImageElement.prototype, 'src', 'set').mockImplementation((url: string) => void loads.push(url));
    Object.assign(URL, { createObjectURL: () => 'blob:tarn/file', revokeObjectURL: () => undefined });
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('does not load the picture again for a new thumbnail or the library\'s copy of its file', async () => {
    const { rerender } = renderHook((s: Screenshot) => usePictureLoad(s), { initialProps: shot({ originalFilePath: '/tmp/cap.png' }) });
    rerender(shot({ originalFilePath: '/tmp/cap.png', thumbnailDataUrl: 'data:,t1' }));
    rerender(shot({ originalFilePath: '/data/library/s1.png', thumbnailDataUrl: 'data:,t2' }));
    await Promise.resolve();
    expect(loads).toEqual(['blob:tarn/s1']);
    expect(host().calls.filter((c) => c.command === 'fs.read_file')).toEqual([]);
  });

  it('loads anew for another screenshot or another address', async () => {
    const { rerender } = renderHook((s: Screenshot) => usePictureLoad(s), { initialProps: shot() });
    await act(async () => undefined);
    rerender(shot({ dataUrl: 'blob:tarn/s1b' }));
    await act(async () => undefined);
    rerender(shot({ id: 's2', dataUrl: 'blob:tarn/s2' }));
    await act(async () => undefined);
    expect(loads).toEqual(['blob:tarn/s1', 'blob:tarn/s1b', 'blob:tarn/s2']);
  });
});

describe('usePictureLoad with bitmaps', () => {
  const host = useFakeHost();
  class FakeBitmap {
    closed = false;
    constructor(readonly from: string) {}
    close() {
      this.closed = true;
    }
  }
  // Each decode waits until the test lets it finish, named by the bytes it was given.
  let decodes: Map<string, (bitmap: FakeBitmap) => void>;
  let fetched: string[];
  let decodeOptions: (ImageBitmapOptions | undefined)[];
  const finish = async (name: string) => {
    await act(async () => undefined);
    const done = decodes.get(name);
    if (!done) throw new Error(`no decode of ${name}`);
    const bitmap = new FakeBitmap(name);
    await act(async () => done(bitmap));
    return bitmap;
  };

  beforeEach(() => {
    decodes = new Map();
    fetched = [];
    decodeOptions = [];
    vi.stubGlobal('ImageBitmap', FakeBitmap);
    vi.stubGlobal('createImageBitmap', async (blob: Blob, options?: ImageBitmapOptions) => {
      decodeOptions.push(options);
      const name = await blob.text();
      return new Promise<FakeBitmap>((resolve) => decodes.set(name, resolve));
    });
    vi.stubGlobal('fetch', async (url: string) => {
      fetched.push(url);
      return { ok: true, blob: async () => new Blob([url]) };
    });
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  // A bitmap holds the whole decoded picture: one no longer shown must not wait for a collection,
  // and one still shown must never be freed.
  it('frees a bitmap once another is shown, a superseded decode at once, and the last one when done', async () => {
    const { result, rerender, unmount } = renderHook((s: Screenshot) => usePictureLoad(s), { initialProps: shot({ dataUrl: 'blob:one' }) });
    await finish('blob:one');
    const first = result.current as unknown as FakeBitmap;
    expect(first.from).toBe('blob:one');

    rerender(shot({ id: 's2', dataUrl: 'blob:two' }));
    await act(async () => undefined);
    rerender(shot({ id: 's3', dataUrl: 'blob:three' }));
    await act(async () => undefined);
    const second = await finish('blob:two');
    // Another screenshot's picture is never shown for this one, while it loads.
    expect(result.current).toBeNull();
    expect([first.closed, second.closed]).toEqual([false, true]);

    await finish('blob:three');
    const third = result.current as unknown as FakeBitmap;
    expect(third.from).toBe('blob:three');
    expect([first.closed, third.closed]).toEqual([true, false]);
    unmount();
    expect(third.closed).toBe(true);
  });

  it('shows the picture it still holds, without fetching or decoding it again, when the screenshot it belongs to is opened again', async () => {
    const { result, rerender } = renderHook((s: Screenshot) => usePictureLoad(s), { initialProps: shot({ dataUrl: 'blob:one' }) });
    const first = await finish('blob:one');
    rerender(shot({ id: 's2', dataUrl: 'blob:two' }));
    await act(async () => undefined);
    expect(result.current).toBeNull();
    rerender(shot({ dataUrl: 'blob:one' }));
    await act(async () => undefined);
    expect(result.current).toBe(first);
    expect(first.closed).toBe(false);
    // The superseded decode of the other screenshot is freed and shows nothing.
    const second = await finish('blob:two');
    expect(result.current).toBe(first);
    expect(second.closed).toBe(true);
    expect(fetched).toEqual(['blob:one', 'blob:two']);
  });

  // Clicks on Recent cards a moment apart, on a machine busy enough that each read and decode
  // takes a while: each switch used to read and decode its picture, even once superseded, so the
  // last card waited behind all the others and the canvas stayed blank for seconds.
  it('reads and decodes only the picture under way and the last one asked for when screenshots are switched quickly', async () => {
    const reads: { path: string; answer(): void }[] = [];
    host().handle(
      'fs.read_file',
      ({ path }: { path: string }) => new Promise((resolve) => reads.push({ path, answer: () => resolve(new TextEncoder().encode(path)) })),
    );
    const entry = (n: number) =>
      shot({ id: `e${n}`, name: `e${n}`, dataUrl: `asset://e${n}`, originalFilePath: `/data/library/images/e${n}.png`, thumbnailDataUrl: `data:,t${n}` });
    const { result, rerender } = renderHook((s: Screenshot) => usePictureLoad(s), { initialProps: entry(0) });
    await vi.waitFor(() => expect(reads).toHaveLength(1));
    for (let click = 1; click <= 12; click += 1) {
      rerender(entry(click));
      await act(async () => undefined);
    }
    expect(reads.map((r) => r.path)).toEqual(['/data/library/images/e0.png']);

    // The read under way ends: superseded, it is not decoded, and the last card's read follows.
    await act(async () => reads[0]?.answer());
    await vi.waitFor(() => expect(reads).toHaveLength(2));
    expect(reads[1]?.path).toBe('/data/library/images/e12.png');
    expect([...decodes.keys()]).toEqual([]);
    expect(result.current).toBeNull();

    await act(async () => reads[1]?.answer());
    const shown = await finish('/data/library/images/e12.png');
    expect(result.current).toBe(shown);
    expect([...decodes.keys()]).toEqual(['/data/library/images/e12.png']);
    expect(host().calls.filter((c) => c.command === 'fs.read_file')).toHaveLength(2);
  });

  it('keeps showing a screenshot\'s picture while the same screenshot loads from another address', async () => {
    const { result, rerender } = renderHook((s: Screenshot) => usePictureLoad(s), { initialProps: shot({ dataUrl: 'blob:one' }) });
    const first = await finish('blob:one');
    rerender(shot({ dataUrl: 'blob:one-again' }));
    await act(async () => undefined);
    expect(result.current).toBe(first);
    const again = await finish('blob:one-again');
    expect(result.current).toBe(again);
  });

  it('takes the decode started as the capture arrived instead of fetching the picture again', async () => {
    decodeAhead('blob:early', new TextEncoder().encode('early bytes'));
    const { result } = renderHook((s: Screenshot) => usePictureLoad(s), { initialProps: shot({ dataUrl: 'blob:early' }) });
    await finish('early bytes');
    expect((result.current as unknown as FakeBitmap).from).toBe('early bytes');
    expect(fetched).toEqual([]);
  });
  it.each([
    ['a 20,000 × 20,000 picture, at the size at which it fits the view', { width: 20000, height: 20000 }, { resizeWidth: 1000, resizeHeight: 1000, resizeQuality: 'medium' }],
    ['a very wide one, across the view', { width: 60000, height: 2000 }, { resizeWidth: 1600, resizeHeight: 53, resizeQuality: 'medium' }],
    ['a 4K picture, whole, so exports keep every pixel', { width: 3840, height: 2160 }, undefined],
  ])('decodes %s', async (_name, size, expected) => {
    const { result } = renderHook((s: Screenshot) => usePictureLoad(s, { width: 1600, height: 1000 }), {
      initialProps: shot({ dataUrl: 'asset://big', ...size }),
    });
    await finish('asset://big');
    expect(result.current).not.toBeNull();
    expect(decodeOptions).toEqual([expected]);
  });

  it('decodes a large library picture read from its file at the size it is shown at too', async () => {
    host().handle('fs.read_file', new TextEncoder().encode('file bytes'));
    renderHook((s: Screenshot) => usePictureLoad(s, { width: 800, height: 800 }), {
      initialProps: shot({ dataUrl: 'asset://big', width: 20000, height: 10000, originalFilePath: '/data/big.png', thumbnailDataUrl: 'data:,t' }),
    });
    await finish('file bytes');
    expect(decodeOptions).toEqual([{ resizeWidth: 800, resizeHeight: 400, resizeQuality: 'medium' }]);
  });
  // Drawn from another origin the picture would taint the canvas: no copy, download or thumbnail.
  it('reads a library picture without a thumbnail from its file, never from its asset address', async () => {
    host().handle('fs.read_file', new TextEncoder().encode('file bytes'));
    const { result } = renderHook((s: Screenshot) => usePictureLoad(s), {
      initialProps: shot({ dataUrl: 'asset://localhost/recovered.png', originalFilePath: '/data/library/images/recovered.png' }),
    });
    await finish('file bytes');
    expect((result.current as unknown as FakeBitmap).from).toBe('file bytes');
    expect(fetched).toEqual([]);
    expect(host().calls.filter((c) => c.command === 'fs.read_file').map((c) => c.args.path)).toEqual(['/data/library/images/recovered.png']);
  });

  it('reads a large picture from its file, at the size it is shown at, when its URL gives no bitmap', async () => {
    vi.stubGlobal('fetch', async () => ({ ok: false }));
    host().handle('fs.read_file', new TextEncoder().encode('file bytes'));
    const { result } = renderHook((s: Screenshot) => usePictureLoad(s, { width: 800, height: 800 }), {
      initialProps: shot({ dataUrl: 'asset://big', width: 20000, height: 20000, originalFilePath: '/data/big.png' }),
    });
    await finish('file bytes');
    expect(result.current).not.toBeNull();
    expect(decodeOptions).toEqual([{ resizeWidth: 800, resizeHeight: 800, resizeQuality: 'medium' }]);
  });
});
