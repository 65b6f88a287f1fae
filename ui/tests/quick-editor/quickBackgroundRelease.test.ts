import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('../../src/bridge/index.ts', () => ({ invoke: (...args: unknown[]) => invoke(...args), readFile: vi.fn() }));

const { useQuickBackground } = await import('../../src/quick-editor/useQuickBackground.ts');

afterEach(() => {
  vi.restoreAllMocks();
  invoke.mockReset();
  vi.unstubAllGlobals();
});

describe("the quick editor's handed part", () => {
  it('lets its canvas, the selection\'s size, go when the editor ends', async () => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ putImageData: vi.fn() } as unknown as CanvasRenderingContext2D);
    vi.stubGlobal('ImageData', class {
      constructor(
        readonly data: Uint8ClampedArray,
        readonly width: number,
        readonly height: number,
      ) {}
    });
    invoke.mockResolvedValue({ x: 10, y: 20, width: 2, height: 1, rgba: new Uint8Array(8) });
    const place = { region: { x: 10, y: 20, width: 2, height: 1 }, view: { width: 64, height: 48 }, picture: { width: 64, height: 48 } };
    const { result, unmount } = renderHook(() => useQuickBackground(null, null, place));
    await waitFor(() => expect(result.current.isReady).toBe(true));
    const canvas = result.current.image as HTMLCanvasElement;
    expect([canvas.width, canvas.height]).toEqual([2, 1]);
    act(() => unmount());
    expect([canvas.width, canvas.height]).toEqual([0, 0]);
  });
});
