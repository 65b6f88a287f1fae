import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, renderHook } from '@testing-library/react';
import type { Screenshot } from '../../src/app/screenshot.ts';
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
    rerender(shot({ dataUrl: 'blob:tarn/s1b' }));
    rerender(shot({ id: 's2', dataUrl: 'blob:tarn/s2' }));
    expect(loads).toEqual(['blob:tarn/s1', 'blob:tarn/s1b', 'blob:tarn/s2']);
  });
});
