import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLiveClipboard } from '../../src/quick-editor/liveClipboard.ts';
import { imageTypeOfPath } from '../../src/quick-editor/useQuickBackground.ts';
import { failureMessage, freePathIn, keptHandOff, makeExportFileName, quickAnnotatePayload, saveExportedImage, type SaveIo } from '../../src/quick-editor/quickHandOff.ts';

describe('the hand-off payload', () => {
  it('carries a rounded size, copies of the annotations and the flags, in its key order', () => {
    const points = [1, 2, 3, 4];
    const annotations = [{ id: 'a', type: 'arrow', x: 1, y: 2, points }];
    const payload = quickAnnotatePayload('data:image/png;base64,AA==', { x: 3, y: 4, width: 400.6, height: 0.2 }, annotations, true);
    expect(Object.keys(payload)).toEqual(['data', 'width', 'height', 'annotations', 'annotationCoordinateSpace', 'skipInitialClipboardCopy', 'suppressMainWindowRestore']);
    expect(payload).toMatchObject({ width: 401, height: 1, annotationCoordinateSpace: 'image-local', skipInitialClipboardCopy: true, suppressMainWindowRestore: true });
    points.push(9);
    expect(payload.annotations[0]?.points).toEqual([1, 2, 3, 4]);
  });
});

describe('keeping the hand-off', () => {
  const payload = quickAnnotatePayload('data:image/png;base64,AA==', { x: 0, y: 0, width: 40, height: 30 }, [{ id: 'a', type: 'arrow', x: 0, y: 0, points: [1, 2, 3, 4] }], true);

  it('names the intake record the back end answers', async () => {
    const record = { id: 'kept', timestamp: 5, width: 40, height: 30, captureMode: 'region', annotations: payload.annotations };
    const keep = vi.fn(async () => record);
    expect(await keptHandOff(payload, keep)).toEqual({ ...payload, intake: record });
    expect(keep).toHaveBeenCalledWith(payload);
  });

  it('hands the picture over as before when it could not be kept, and says so', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await keptHandOff(payload, async () => Promise.reject(new Error('disk full')))).toEqual(payload);
    expect(warn).toHaveBeenCalledWith('The quick editor capture is not kept before the main page takes it:', new Error('disk full'));
    warn.mockRestore();
  });
});

describe('saving', () => {
  const io = (chosen: string | null) => {
    const written: string[] = [];
    const value: SaveIo = {
      getDownloadPath: async (name) => `/home/ada/Downloads/${name}`,
      chooseSavePath: async () => chosen,
      writeFile: async (path) => void written.push(path),
    };
    return { value, written };
  };

  it.each([
    ['to Downloads', 'downloads', null, { status: 'saved', path: '/home/ada/Downloads/shot.png' }],
    ['where the dialog points', 'saveAs', '/tmp/mine', { status: 'saved', path: '/tmp/mine' }],
    ['nowhere when the dialog is dismissed', 'saveAs', null, { status: 'cancelled' }],
  ] as const)('writes %s', async (_name, destination, chosen, result) => {
    const { value, written } = io(chosen);
    expect(await saveExportedImage({ bytes: new Uint8Array([1]), fileName: 'shot.png', destination, io: value })).toEqual(result);
    expect(written).toEqual(result.status === 'saved' ? [result.path] : []);
  });

  it('takes the next free name in Downloads rather than writing over a file', async () => {
    const taken = new Set(['/dl/shot.png', '/dl/shot-2.png']);
    const folder = { join: async (dir: string, name: string) => `${dir}/${name}`, exists: async (path: string) => taken.has(path) };
    await expect(freePathIn('/dl', 'shot.png', folder)).resolves.toBe('/dl/shot-3.png');
    await expect(freePathIn('/dl', 'other.png', folder)).resolves.toBe('/dl/other.png');
  });

  it('names the file by the local date and time', () => {
    expect(makeExportFileName('tarnscreenshot', 'png', new Date(2026, 0, 2, 0, 30, 5))).toBe('tarnscreenshot_2026-01-02_00-30-05.png');
  });

  it.each([
    [new Error('disk full'), 'disk full'],
    ['failed to write file: denied', 'failed to write file: denied'],
    [{ code: 5 }, 'unknown error'],
  ])('tells the failure %j as %s', (error, text) => {
    expect(failureMessage(error)).toBe(text);
  });
});

describe('the live clipboard copy', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('copies once, 80 ms after the last of two changes, and never for the state at mount or for readiness alone', async () => {
    const copy = vi.fn(async () => undefined);
    const live = createLiveClipboard(copy);
    live.observe('a', false, 'a');
    live.observe('a', true, 'a');
    await vi.advanceTimersByTimeAsync(500);
    expect(copy).not.toHaveBeenCalled();
    live.observe('b', true, 'a');
    await vi.advanceTimersByTimeAsync(50);
    live.observe('c', true, 'a');
    await vi.advanceTimersByTimeAsync(79);
    expect(copy).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(copy).toHaveBeenCalledTimes(1);
  });

  it('copies a change made while the picture was not ready once it is, and only then', async () => {
    const copy = vi.fn(async () => undefined);
    const live = createLiveClipboard(copy);
    // Built in standby, ready even, then opened on the selection before its picture first comes.
    live.observe('standby', false, null);
    live.observe('standby', true, null);
    live.observe('400x300', false, '400x300');
    live.observe('400x300', true, '400x300');
    await vi.advanceTimersByTimeAsync(500);
    expect(copy).not.toHaveBeenCalled();
    // The frame leaves the handed pixels: the picture is read again meanwhile.
    live.observe('440x300', false, '400x300');
    await vi.advanceTimersByTimeAsync(500);
    expect(copy).not.toHaveBeenCalled();
    live.observe('440x300', true, '400x300');
    await vi.advanceTimersByTimeAsync(80);
    expect(copy).toHaveBeenCalledTimes(1);
    // Back where the clipboard was last given it, the frame still needs a copy; unchanged, none.
    live.observe('400x300', true, '400x300');
    live.observe('440x300', true, '400x300');
    await vi.advanceTimersByTimeAsync(500);
    expect(copy).toHaveBeenCalledTimes(1);
    live.observe('400x300', false, '400x300');
    live.observe('400x300', true, '400x300');
    await vi.advanceTimersByTimeAsync(80);
    expect(copy).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['the frame widened', '440x300'],
    ['an arrow drawn', '400x300+arrow'],
  ])('copies %s before the picture first came, once it comes', async (_change, changed) => {
    // On a busy machine the pixels come after the editor showed, and the user went on meanwhile.
    const copy = vi.fn(async () => undefined);
    const live = createLiveClipboard(copy);
    live.observe('standby', false, null);
    live.observe('400x300', false, '400x300');
    live.observe(changed, false, '400x300');
    await vi.advanceTimersByTimeAsync(500);
    expect(copy).not.toHaveBeenCalled();
    live.observe(changed, true, '400x300');
    await vi.advanceTimersByTimeAsync(80);
    expect(copy).toHaveBeenCalledTimes(1);
  });

  it('runs one follow-up for changes during a copy, and logs a failure', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let finish: () => void = () => undefined;
    const copy = vi.fn(() => new Promise<void>((resolve, reject) => (finish = copy.mock.calls.length === 1 ? resolve : () => reject(new Error('busy')))));
    const live = createLiveClipboard(copy);
    live.observe('a', true, 'a');
    live.observe('b', true, 'a');
    await vi.advanceTimersByTimeAsync(80);
    live.observe('c', true, 'a');
    await vi.advanceTimersByTimeAsync(80);
    live.observe('d', true, 'a');
    await vi.advanceTimersByTimeAsync(80);
    expect(copy).toHaveBeenCalledTimes(1);
    finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(copy).toHaveBeenCalledTimes(2);
    finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(copy).toHaveBeenCalledTimes(2);
    expect(consoleError.mock.calls).toEqual([['Quick annotate live clipboard sync failed:', new Error('busy')]]);
    vi.restoreAllMocks();
  });
});

describe('the frozen screenshot file', () => {
  it.each([
    ['/tmp/tarn-screenshot-captures/overlay-3-overlay.BMP', 'image/bmp'],
    ['shot.jpeg?v=2', 'image/jpeg'],
    ['shot.JPG#top', 'image/jpeg'],
    ['shot.webp', 'image/webp'],
    ['shot.bmp.png', 'image/png'],
    ['no-extension', 'image/png'],
  ])('reads %s as %s', (path, type) => {
    expect(imageTypeOfPath(path)).toBe(type);
  });
});
