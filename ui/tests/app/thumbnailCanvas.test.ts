import { afterEach, describe, expect, it, vi } from 'vitest';
import { pictureThumbnail } from '../../src/app/store/pictureThumbnail.ts';
import { smallerThumbnail } from '../../src/library/thumbnailUpgrade.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

// The area the last thumbnail canvas was filled over.
let filled: number[] = [];

// The canvases a thumbnail is drawn on, and a context that draws nothing.
function drawnCanvases(encoded: string) {
  const canvases: HTMLCanvasElement[] = [];
  const create = document.createElement.bind(document);
  vi.spyOn(document, 'createElement').mockImplementation((name: string, options?: ElementCreationOptions) => {
    const element = create(name, options);
    if (element instanceof HTMLCanvasElement) {
      canvases.push(element);
      vi.spyOn(element, 'getContext').mockReturnValue({ fillRect: (...area: number[]) => (filled = area), drawImage: vi.fn(), fillStyle: '' } as unknown as CanvasRenderingContext2D);
      vi.spyOn(element, 'toDataURL').mockImplementation(() => {
        // Encoded while the pixels are still there.
        expect(element.width).toBeGreaterThan(0);
        return encoded;
      });
    }
    return element;
  });
  vi.stubGlobal('createImageBitmap', vi.fn(async () => ({ width: 360, height: 203, close: vi.fn() })));
  return canvases;
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('a thumbnail drawn in the page', () => {
  it.each([
    ['from a capture as it arrived', () => pictureThumbnail({ originalBytes: new Uint8Array([1]), width: 1920, height: 1080 } as never)],
    ['again from a saved PNG thumbnail', () => smallerThumbnail('data:image/png;base64,' + 'A'.repeat(400))],
  ])('lets its canvas go once encoded: %s', async (_name, draw) => {
    const canvases = drawnCanvases('data:image/jpeg;base64,SMALL');
    expect(await draw()).toBe('data:image/jpeg;base64,SMALL');
    expect(canvases).toHaveLength(1);
    expect([canvases[0]?.width, canvases[0]?.height]).toEqual([0, 0]);
  });
});

describe('a thumbnail of a capture handed over as a file', () => {
  const host = useFakeHost();

  it('is drawn from the file, as a scrolling capture arrives', async () => {
    const png = new Uint8Array([137, 80, 78, 71, 9]);
    host().handle('fs.read_file', png);
    drawnCanvases('data:image/jpeg;base64,TALL');
    const thumbnail = await pictureThumbnail({ originalFilePath: '/tmp/tarn-screenshot-captures/scroll-1.png', dataUrl: 'asset://localhost/x', width: 800, height: 5000 } as never);
    expect(thumbnail).toBe('data:image/jpeg;base64,TALL');
    expect(host().calls.find((c) => c.command === 'fs.read_file')?.args).toMatchObject({ path: '/tmp/tarn-screenshot-captures/scroll-1.png' });
    const [blob, options] = vi.mocked(createImageBitmap).mock.calls[0] as unknown as [Blob, ImageBitmapOptions];
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(png);
    expect(options).toMatchObject({ resizeWidth: 360, resizeHeight: 2250 });
    // Drawn on a canvas of the thumbnail's bound: the page's top 360 rows.
    expect(filled).toEqual([0, 0, 360, 360]);
  });
});
