import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { lazyPart, useLazyPart } from '../../src/shared/lazyPart.ts';

function Shown() {
  return null;
}

const nextPaint = () => act(() => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0))));

afterEach(cleanup);

describe('lazyPart', () => {
  it('imports its chunk once for every caller, and again after a failed import', async () => {
    const importChunk = vi.fn().mockRejectedValueOnce(new Error('chunk missing')).mockResolvedValue({ Shown });
    const part = lazyPart(importChunk, (module: { Shown: typeof Shown }) => module.Shown);

    await expect(part.load()).rejects.toThrow('chunk missing');
    expect(part.loaded()).toBeNull();
    const [first, second] = await Promise.all([part.load(), part.load()]);
    expect(first).toBe(Shown);
    expect(second).toBe(Shown);
    expect(part.loaded()).toBe(Shown);
    expect(importChunk).toHaveBeenCalledTimes(2);
  });
});

describe('useLazyPart', () => {
  it.each([
    ['waits for the first paint while not needed', false, 0],
    ['loads at once when needed from the start', true, 1],
  ])('%s', async (_name, isNeeded, importsBeforePaint) => {
    const importChunk = vi.fn().mockResolvedValue({ Shown });
    const part = lazyPart(importChunk, (module: { Shown: typeof Shown }) => module.Shown);
    const { result } = renderHook(() => useLazyPart(part, isNeeded));
    await act(() => Promise.resolve());
    expect(importChunk).toHaveBeenCalledTimes(importsBeforePaint);

    await nextPaint();
    await vi.waitFor(() => expect(result.current).toBe(Shown));
    expect(importChunk).toHaveBeenCalledTimes(1);
  });

  it('shows a part loaded before without waiting', async () => {
    const part = lazyPart(() => Promise.resolve({ Shown }), (module) => module.Shown);
    await part.load();
    const { result } = renderHook(() => useLazyPart(part, false));
    expect(result.current).toBe(Shown);
  });
});
