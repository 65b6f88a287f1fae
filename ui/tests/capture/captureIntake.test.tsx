import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup } from '@testing-library/react';
import type { Annotation } from '../../src/shared/annotation/types.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, renderCaptureFlow, scriptCaptureHost } from './flowHarness.tsx';

const PNG = [137, 80, 78, 71];
const arrow: Annotation = { id: 'a1', type: 'arrow', x: 10, y: 10, points: [10, 10, 50, 50] };

describe('capture intake', () => {
  const host = useFakeHost();
  let log: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;
  const commands = () => host().calls.map((c) => c.command);
  const argsOf = (command: string) => host().calls.find((c) => c.command === command)?.args;
  const emit = (payload: unknown) => act(() => host().emitFromBackend('native-screenshot-captured', payload));

  beforeEach(() => {
    vi.useFakeTimers();
    URL.createObjectURL = vi.fn(() => 'blob:tarn/capture');
    log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    scriptCaptureHost(host());
  });

  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.useRealTimers();
    delete (URL as { createObjectURL?: unknown }).createObjectURL;
  });

  it('restores the window, copies a data-form result and only then adds it', async () => {
    let callsWhenAdded = -1;
    const flow = renderCaptureFlow({ addScreenshot: vi.fn(() => (callsWhenAdded = host().calls.length)) });
    await advance();
    emit({ data: new Uint8Array(PNG), width: 640, height: 480 });
    await advance();

    expect(flow.input.addScreenshot).toHaveBeenCalledTimes(1);
    const added = vi.mocked(flow.input.addScreenshot).mock.calls[0]?.[0];
    expect(added).toMatchObject({ dataUrl: 'blob:tarn/capture', width: 640, height: 480, captureMode: 'region', capturePlatform: 'windows', annotations: [] });
    expect(Array.from(added?.originalBytes ?? [])).toEqual(PNG);
    expect(commands().indexOf('clipboard.write_image')).toBeLessThan(callsWhenAdded);
    expect(commands().filter((c) => c.startsWith('window.'))).toEqual(['window.show', 'window.unminimize', 'window.set_focus']);
    expect(log).toHaveBeenCalledWith(expect.stringMatching(/^\[capture\/native-selector\] frontend bytes=4 size=640x480 decode_bytes=[\d.]+ms blob=[\d.]+ms preview_ready=[\d.]+ms$/));
    expect(log).toHaveBeenCalledWith(expect.stringMatching(/^\[capture\/native-selector\] clipboard=[\d.]+ms$/));
  });

  it('leaves the clipboard to a back-end capture that is on it already, and still restores the window', async () => {
    const flow = renderCaptureFlow();
    await advance();
    emit({ data: new Uint8Array(PNG), width: 640, height: 480, skipInitialClipboardCopy: true });
    await advance();

    expect(flow.input.addScreenshot).toHaveBeenCalledTimes(1);
    expect(commands().some((c) => c.startsWith('clipboard.') || c === 'image.from_bytes' || c === 'write_image_to_clipboard')).toBe(false);
    expect(commands().filter((c) => c.startsWith('window.'))).toEqual(['window.show', 'window.unminimize', 'window.set_focus']);
    expect(log).toHaveBeenCalledWith('[capture/native-selector] clipboard_preserved');
  });

  it('makes a capture the back end kept in the intake the entry its record names, in either form', async () => {
    const flow = renderCaptureFlow();
    await advance();
    const record = { id: 'kept-1', timestamp: 1_700_000_000_000, width: 640, height: 480, captureMode: 'fullscreen', capturePlatform: 'windows', annotations: [] };
    emit({ data: new Uint8Array(PNG), width: 640, height: 480, intake: record });
    await advance();
    emit({ path: '/tmp/tarn-screenshot-captures/n.png', width: 640, height: 480, intake: { ...record, id: 'kept-2', captureMode: 'region' } });
    await advance();
    // A record that names no safe file is no record: the capture gets an id of its own.
    emit({ data: new Uint8Array(PNG), width: 640, height: 480, intake: { ...record, id: '../x' } });
    await advance();

    const added = vi.mocked(flow.input.addScreenshot).mock.calls.map(([screenshot]) => screenshot);
    const name = `Screenshot ${new Date(record.timestamp).toLocaleTimeString()}`;
    expect(added[0]).toMatchObject({ id: 'kept-1', name, timestamp: record.timestamp, captureMode: 'fullscreen' });
    expect(added[1]).toMatchObject({ id: 'kept-2', name, timestamp: record.timestamp, captureMode: 'region' });
    expect(added[2]?.id).not.toBe('../x');
    expect(added[2]?.captureMode).toBe('region');
  });

  it('saves a path-form result by its path and copies the file', async () => {
    scriptCaptureHost(host(), { autoSave: true, savePath: '/shots', imageFormat: 'jpg', imageQuality: 80.4 });
    const flow = renderCaptureFlow();
    await advance();
    emit({ path: '/tmp/tarn-screenshot-captures/n.png', width: 300, height: 200 });
    await advance();

    expect(argsOf('auto_save_image')).toEqual({
      sourcePath: '/tmp/tarn-screenshot-captures/n.png',
      bytes: null,
      dir: '/shots',
      fileStem: expect.stringMatching(/^tarnscreenshot_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}$/),
      format: 'jpg',
      quality: 80,
    });
    expect(argsOf('fs.read_file')).toEqual({ path: '/tmp/tarn-screenshot-captures/n.png' });
    expect(flow.input.addScreenshot).toHaveBeenCalledWith(
      expect.objectContaining({
        dataUrl: 'asset://localhost/%2Ftmp%2Ftarn-screenshot-captures%2Fn.png',
        originalFilePath: '/tmp/tarn-screenshot-captures/n.png',
      }),
    );
  });

  it('saves nothing when automatic saving has no folder, and still adds a capture whose copy failed', async () => {
    scriptCaptureHost(host(), { autoSave: true, savePath: '' });
    for (const command of ['image.from_bytes', 'clipboard.write_image', 'write_image_to_clipboard']) {
      host().handle(command, () => {
        throw 'clipboard locked';
      });
    }
    const flow = renderCaptureFlow();
    await advance();
    emit({ data: new Uint8Array(PNG), width: 4, height: 3 });
    await advance();
    expect(commands()).not.toContain('auto_save_image');
    expect(error).toHaveBeenCalledWith('Auto clipboard copy failed:', expect.any(Error));
    expect(flow.input.addScreenshot).toHaveBeenCalledTimes(1);
  });

  it('leaves a capture that the back end saved already to that save, and saves one it did not', async () => {
    scriptCaptureHost(host(), { autoSave: true, savePath: '/shots' });
    const flow = renderCaptureFlow();
    await advance();
    emit({ data: new Uint8Array(PNG), width: 4, height: 3, autoSavedPath: '/shots/tarnscreenshot_2026-03-07_09-05-02.png' });
    await advance();
    expect(commands()).not.toContain('auto_save_image');
    expect(flow.input.addScreenshot).toHaveBeenCalledTimes(1);
    emit({ data: new Uint8Array(PNG), width: 4, height: 3 });
    await advance();
    expect(commands().filter((c) => c === 'auto_save_image')).toHaveLength(1);
  });

  it.each([
    ['no size', { data: new Uint8Array(PNG), width: 0, height: 3 }, 'Capture returned invalid dimensions:', 'Capture failed: invalid image dimensions.'],
    ['no data', { width: 4, height: 3 }, 'Capture returned no image payload:', 'Capture failed: missing image data.'],
    ['empty data', { data: [], width: 4, height: 3 }, 'Capture returned invalid/empty bytes:', 'Capture failed: received empty image data.'],
    ['data that is no base64', { data: 'data:image/png;base64,@@', width: 4, height: 3 }, 'Capture returned invalid/empty bytes:', 'Capture failed: received empty image data.'],
    ['three bytes that are no picture', { data: [0, 1, 2], width: 4, height: 3 }, 'Capture returned data that is not a picture:', 'Capture failed: the image data is not a picture.'],
    ['text that is no picture', { data: 'data:image/png;base64,aGVsbG8gd29ybGQ=', width: 4, height: 3 }, 'Capture returned data that is not a picture:', 'Capture failed: the image data is not a picture.'],
  ])('refuses a result with %s', async (_name, payload, consoleText, boxText) => {
    const flow = renderCaptureFlow();
    await advance();
    emit(payload);
    await advance();
    expect(error).toHaveBeenCalledWith(consoleText, expect.anything());
    expect(argsOf('dialog.message')).toEqual({ kind: 'error', message: boxText });
    expect(flow.input.addScreenshot).not.toHaveBeenCalled();
    expect(commands()).not.toContain('window.show');
  });

  it("keeps the quick editor's clipboard and window, and its annotations on their spot of the picture", async () => {
    const flow = renderCaptureFlow({ dimensions: { width: 0, height: 0 } });
    await advance();
    emit({
      data: 'data:image/png;base64,iVBORw==',
      width: 200,
      height: 100,
      annotations: [arrow],
      annotationCoordinateSpace: 'image-local',
      skipInitialClipboardCopy: true,
      suppressMainWindowRestore: true,
      thumbnailDataUrl: 'data:image/jpeg;base64,/9j/',
    });
    await advance();
    // Its thumbnail comes with it, annotations drawn: the store makes none for an annotated capture.
    expect(flow.input.addScreenshot).toHaveBeenCalledWith(expect.objectContaining({ annotations: [arrow], thumbnailDataUrl: 'data:image/jpeg;base64,/9j/' }));
    expect(commands().some((c) => c.startsWith('window.') || c.startsWith('clipboard.') || c === 'image.from_bytes')).toBe(false);
    expect(log).toHaveBeenCalledWith('[capture/native-selector] clipboard_preserved');
  });

  it('moves annotations given in canvas coordinates back onto the picture', async () => {
    // A 200 × 100 picture in a 1200 × 800 area lies at (500, 350) on the stage.
    const flow = renderCaptureFlow();
    await advance();
    emit({ data: new Uint8Array(PNG), width: 200, height: 100, annotations: [{ ...arrow, x: 510, y: 360, points: [510, 360, 550, 400] }] });
    await advance();
    expect(flow.input.addScreenshot).toHaveBeenCalledWith(expect.objectContaining({ annotations: [arrow] }));
  });

  it('finishes a scrolling capture from the page event, and refuses an incomplete one', async () => {
    const flow = renderCaptureFlow();
    await advance();
    const detail = { id: 's1', name: 'Scroll Docs', dataUrl: 'asset://localhost/%2Ftmp%2Fs.png', timestamp: 1, width: 800, height: 4000, captureMode: 'scrolling', originalFilePath: '/tmp/s.png' };
    act(() => void window.dispatchEvent(new CustomEvent('screenshot-captured', { detail: { ...detail, dataUrl: '' } })));
    expect(error).toHaveBeenCalledWith('Invalid screenshot-captured payload:', expect.objectContaining({ id: 's1' }));

    act(() => void window.dispatchEvent(new CustomEvent('screenshot-captured', { detail })));
    await advance();
    expect(argsOf('fs.read_file')).toEqual({ path: '/tmp/s.png' });
    expect(commands()).toContain('window.show');
    expect(flow.input.addScreenshot).toHaveBeenCalledWith(detail);
    expect(log).toHaveBeenCalledWith(expect.stringMatching(/^\[capture\/scrolling\] clipboard=/));
  });
});
