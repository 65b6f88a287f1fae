import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHostForTests } from '../../src/bridge/core.ts';
import { copyImageToClipboard, dataUrlToBytes, mimeTypeOfDataUrl } from '../../src/editor/clipboardImage.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const PNG = new Uint8Array([137, 80, 78, 71]);
const PNG_DATA_URL = 'data:image/png;base64,iVBORw==';
const fail = (text: string) => () => {
  throw text;
};

describe('dataUrlToBytes', () => {
  const every = Uint8Array.from({ length: 256 * 3 }, (_, i) => (i * 7) & 255);
  const base64 = btoa(String.fromCharCode(...every));

  it('gives exactly the encoded bytes, by the engine\'s decoder or without it', () => {
    expect(dataUrlToBytes(`data:image/png;base64,${base64}`)).toEqual(every);
    const engine = Uint8Array as { fromBase64?: unknown };
    const own = engine.fromBase64;
    engine.fromBase64 = undefined;
    try {
      expect(dataUrlToBytes(`data:image/png;base64,${base64}`)).toEqual(every);
    } finally {
      engine.fromBase64 = own;
    }
  });

  it.each([
    ['no comma', 'data:image/png;base64'],
    ['invalid base64', 'data:image/png;base64,@@@'],
  ])('fails for %s', (_name, text) => {
    expect(() => dataUrlToBytes(text)).toThrow();
  });
});

describe('copyImageToClipboard', () => {
  const host = useFakeHost();
  let warn: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host().handle('image.from_bytes', 7);
    host().handle('clipboard.write_image', null);
    host().handle('resources.close', null);
    host().handle('record_diagnostic_event', null);
  });
  afterEach(() => warn.mockRestore());

  const commands = () => host().calls.map((c) => c.command);
  const bytesSent = (command: string, key: string) =>
    Array.from(host().calls.find((c) => c.command === command && key in c.args)?.args[key] as Uint8Array);

  it.each([
    ['given bytes, reading nothing', { dataUrl: 'blob:x', pngBytes: PNG, sourceFilePath: '/tmp/a.png' }, [137, 80, 78, 71], false],
    ['the source file', { dataUrl: 'blob:x', sourceFilePath: '/tmp/a.png' }, [1, 2, 3], true],
    ['the data URL when the bytes are empty', { dataUrl: PNG_DATA_URL, pngBytes: new Uint8Array() }, [137, 80, 78, 71], false],
  ])('takes the picture from %s', async (_name, source, expected, readsFile) => {
    host().handle('fs.read_file', new Uint8Array([1, 2, 3]));
    await copyImageToClipboard(source);
    expect(bytesSent('image.from_bytes', 'bytes')).toEqual(expected);
    expect(commands().includes('fs.read_file')).toBe(readsFile);
    expect(host().calls.find((c) => c.command === 'clipboard.write_image')?.args).toEqual({ image: 7 });
    expect(commands()).toContain('resources.close');
  });

  it('fails without trying any way when an object URL is all it has', async () => {
    await expect(copyImageToClipboard({ dataUrl: 'blob:tarn/1' })).rejects.toThrow();
    expect(commands()).toEqual([]);
  });

  it('falls back to raw bytes, then to the back end', async () => {
    host().handle('image.from_bytes', fail('no image service'));
    host().handle('clipboard.write_image', fail('clipboard busy'));
    host().handle('write_image_to_clipboard', null);
    await copyImageToClipboard({ dataUrl: PNG_DATA_URL, pngBytes: PNG });
    expect(bytesSent('clipboard.write_image', 'bytes')).toEqual([137, 80, 78, 71]);
    expect(bytesSent('write_image_to_clipboard', 'data')).toEqual([137, 80, 78, 71]);
    expect(commands()).not.toContain('record_diagnostic_event');
    expect(warn).toHaveBeenCalledWith('Raw-bytes clipboard write failed:', 'clipboard busy');
  });

  it('records one clipboard failure when every way fails', async () => {
    host().handle('image.from_bytes', fail('no image service'));
    host().handle('clipboard.write_image', fail('clipboard busy'));
    host().handle('write_image_to_clipboard', fail('Failed to write clipboard: locked'));
    await expect(copyImageToClipboard({ dataUrl: PNG_DATA_URL, pngBytes: PNG })).rejects.toThrow(
      'Unable to write image to clipboard: desktop clipboard write failed',
    );
    expect(host().calls.filter((c) => c.command === 'record_diagnostic_event').map((c) => c.args)).toEqual([{ event: 'clipboard_failed' }]);
    expect(warn).toHaveBeenCalledWith('Backend clipboard write failed:', 'Failed to write clipboard: locked');
  });

  it("uses the browser's clipboard outside the application", async () => {
    setHostForTests(null);
    const write = vi.fn(() => Promise.resolve());
    vi.stubGlobal('ClipboardItem', class {
      constructor(readonly items: Record<string, Blob>) {}
    });
    Object.defineProperty(navigator, 'clipboard', { value: { write }, configurable: true });
    await copyImageToClipboard({ dataUrl: 'data:image/webp;base64,AAEC' });
    const [[items]] = write.mock.calls as unknown as [[{ items: Record<string, Blob> }[]]];
    expect(Object.keys(items[0]?.items ?? {})).toEqual(['image/webp']);
    vi.unstubAllGlobals();
    Reflect.deleteProperty(navigator, 'clipboard');
  });
});

describe('mimeTypeOfDataUrl', () => {
  it.each([
    ['data:image/jpeg;base64,AA', 'image/jpeg'],
    ['data:image/png,AA', 'image/png'],
    ['blob:tarn/1', 'image/png'],
  ])('%s gives %s', (url, type) => expect(mimeTypeOfDataUrl(url)).toBe(type));
});
