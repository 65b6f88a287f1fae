import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OverlayBackground } from '../../src/overlay/overlayBackground.ts';
import { rememberOverlaySession } from '../../src/overlay/overlaySession.ts';
import { usePagePicture, type DecodedPicture, type PagePictureDeps } from '../../src/overlay/pagePicture.ts';

const IMAGE = { naturalWidth: 1920, naturalHeight: 1080 } as DecodedPicture;
const NATIVE: OverlayBackground = { url: 'asset://localhost/overlay-4-overlay.bmp', path: '/tmp/overlay-4-overlay.bmp', native: true };

describe('the frozen picture the overlay page draws itself', () => {
  let decodes: { url: string; done(): void; failed(): void }[];
  let paints: { run(): void; cancelled: boolean }[];
  let reports: unknown[];
  let deps: PagePictureDeps;
  const flush = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
  const paint = async () => {
    act(() => {
      for (const p of paints.splice(0)) if (!p.cancelled) p.run();
    });
    await flush();
  };

  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    rememberOverlaySession({ sessionId: 4 });
    decodes = [];
    paints = [];
    reports = [];
    deps = {
      decode: (url) =>
        new Promise<DecodedPicture>((resolve, reject) => decodes.push({ url, done: () => resolve(IMAGE), failed: () => reject(new Error('broken')) })),
      afterPaint: (run) => {
        const p = { run, cancelled: false };
        paints.push(p);
        return () => {
          p.cancelled = true;
        };
      },
      report: async (args) => void reports.push(args),
    };
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it('draws the picture its window shows once decoded, from the decoded picture, and reports it after the next frame, naming the session', async () => {
    const { result } = renderHook(() => usePagePicture(NATIVE, deps));
    expect(result.current).toEqual({ draws: false, image: null });
    expect(decodes.map((d) => d.url)).toEqual([NATIVE.url]);
    decodes[0]!.done();
    await flush();
    expect(result.current).toEqual({ draws: true, image: IMAGE });
    expect(reports).toEqual([]);
    await paint();
    expect(reports).toEqual([{ sessionId: 4 }]);
  });

  it('draws a picture its window does not show at once', () => {
    const { result } = renderHook(() => usePagePicture({ ...NATIVE, native: false }, deps));
    expect(result.current).toEqual({ draws: true, image: null });
    expect(decodes).toEqual([]);
  });

  it.each([
    ['for a picture its window does not show', { ...NATIVE, native: false }, () => undefined],
    ['for no picture', { url: null, path: null, native: false }, () => undefined],
    ['for a picture that does not decode', NATIVE, () => decodes[0]!.failed()],
  ])('never goes %s', async (_name, background, end) => {
    renderHook(() => usePagePicture(background, deps));
    end();
    await flush();
    await paint();
    expect(reports).toEqual([]);
  });

  it('is left out for a picture replaced, or a page gone, before the frame', async () => {
    const { rerender, unmount } = renderHook((b: OverlayBackground) => usePagePicture(b, deps), { initialProps: NATIVE });
    decodes[0]!.done();
    await flush();
    const next = { ...NATIVE, url: 'asset://localhost/overlay-5-overlay.bmp' };
    rememberOverlaySession({ sessionId: 5 });
    rerender(next);
    await paint();
    expect(reports).toEqual([]);
    decodes[1]!.done();
    await flush();
    unmount();
    await paint();
    expect(reports).toEqual([]);
  });
});
