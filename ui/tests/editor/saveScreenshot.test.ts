import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ensureFileExtension, fitFileName, makeExportFileName, MAX_FILE_NAME_BYTES, nextFreeFileName, savedFileTarget } from '../../src/editor/exportFileName.ts';
import { exportImageBytes } from '../../src/editor/exportImageBytes.ts';
import { downloadScreenshot, saveScreenshotAs } from '../../src/editor/saveScreenshot.ts';
import { exportCaptureImage, type ExportArea, type ExportStage, type StageRenderOptions } from '../../src/editor/stageExport.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { renderedBy } from './renderedCanvas.ts';

/** A stage whose picture lies at `surface` in view pixels; records what it was asked to render. */
function fakeStage(surface: ExportArea | null, dataUrl = 'data:image/png;base64,AAEC') {
  const renders: StageRenderOptions[] = [];
  const stage: ExportStage = {
    find: (selector) =>
      selector === '.capture-surface' && surface ? [{ getClientRect: () => surface, visible: () => true }] : [],
    toCanvas: renderedBy((options) => {
      renders.push(options);
      return dataUrl;
    }),
  };
  return { stage, renders };
}

const picture = { name: 'Screenshot 10:04:05', width: 1920, height: 1080, annotations: [] };
const annotated = { ...picture, annotations: [{ id: 'r', type: 'rectangle', x: 1, y: 1, width: 5, height: 5 }] };

describe('file names', () => {
  it('dates a generated name from one clock reading', () => {
    expect(makeExportFileName('tarnscreenshot', 'png', new Date(2026, 2, 7, 9, 5, 2))).toBe('tarnscreenshot_2026-03-07_09-05-02.png');
  });

  it.each([
    ['photo.PNG', 'png', 'photo.PNG'],
    ['photo.jpeg', 'jpg', 'photo.jpeg.jpg'],
    ['photo', 'webp', 'photo.webp'],
  ])('ensureFileExtension(%s, %s)', (name, extension, expected) => {
    expect(ensureFileExtension(name, extension)).toBe(expected);
  });

  const bytes = (text: string) => new TextEncoder().encode(text).length;
  it.each([
    ['exactly at the limit', 'a'.repeat(251), '.png', 'a'.repeat(251) + '.png'],
    ['one byte over', 'a'.repeat(252), '.png', 'a'.repeat(251) + '.png'],
    ['a long name', 'Scroll ' + 'Title '.repeat(60), '.webp', ('Scroll ' + 'Title '.repeat(60)).slice(0, 250) + '.webp'],
    // "é" is two bytes: 125 of them and the extension make 254, a 126th would make 256.
    ['two-byte characters at the cut', 'é'.repeat(200), '.png', 'é'.repeat(125) + '.png'],
    ['a four-byte character at the cut', 'a'.repeat(249) + '😀', '.png', 'a'.repeat(249) + '.png'],
    ['its ending kept', 'b'.repeat(300), '.PNG', 'b'.repeat(251) + '.PNG'],
  ])('shortens a name %s to fit one file name, keeping its ending', (_case, stem, ending, expected) => {
    const fileName = fitFileName(stem, ending);
    expect(fileName).toBe(expected);
    expect(bytes(fileName)).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
  });

  it('takes the next free name of a name at the limit within the limit', async () => {
    const full = 'c'.repeat(251) + '.png';
    const taken = new Set([full, 'c'.repeat(249) + '-2.png']);
    await expect(nextFreeFileName(full, async (name) => taken.has(name))).resolves.toBe('c'.repeat(249) + '-3.png');
  });

  it('takes the next free name on a collision', async () => {
    const taken = new Set(['shot.png', 'shot-2.png']);
    await expect(nextFreeFileName('shot.png', async (name) => taken.has(name))).resolves.toBe('shot-3.png');
    await expect(nextFreeFileName('free.png', async (name) => taken.has(name))).resolves.toBe('free.png');
    await expect(nextFreeFileName('x.png', async () => true, 5)).rejects.toThrow('No free file name for x.png');
  });

  it.each([
    ['x.webp', 'jpg', '/d/x.webp', 'webp'],
    ['x.WEBP', 'png', '/d/x.WEBP', 'webp'],
    ['x.jpeg', 'png', '/d/x.jpeg', 'jpg'],
    ['x.Jpg', 'webp', '/d/x.Jpg', 'jpg'],
    ['x.png', 'jpg', '/d/x.png', 'png'],
    ['x', 'jpg', '/d/x.jpg', 'jpg'],
    ['x.gif', 'webp', '/d/x.gif.webp', 'webp'],
    ['x.', 'png', '/d/x..png', 'png'],
    ['.webp', 'jpg', '/d/.webp.jpg', 'jpg'],
    ['x.constructor', 'png', '/d/x.constructor.png', 'png'],
  ] as const)('Save As of "%s" with %s configured writes %s as %s', (name, configured, path, format) => {
    expect(savedFileTarget(`/d/${name}`, configured)).toEqual({ path, format });
  });

  it('takes no folder name for an extension', () => {
    expect(savedFileTarget('/d/pictures.webp/shot', 'png')).toEqual({ path: '/d/pictures.webp/shot.png', format: 'png' });
  });
});

describe('exportCaptureImage', () => {
  it.each([
    ['25 %', 0.25],
    ['50 %', 0.5],
    ['100 %', 1],
    ['400 %', 4],
    ['an uneven zoom', 0.3333333],
  ])('renders the capture at its own pixel size at %s zoom', (_name, zoom) => {
    const area = { x: 112 * zoom, y: 90.5 * zoom, width: 1920 * zoom, height: 1080 * zoom };
    const { stage, renders } = fakeStage(area);
    exportCaptureImage(stage, picture);
    const [options] = renders;
    expect(options).toMatchObject(area);
    // The canvas library cuts area × ratio to whole pixels.
    expect(Math.floor(area.width * options!.pixelRatio)).toBe(1920);
    expect(Math.floor(area.height * options!.pixelRatio)).toBe(1080);
  });

  it('fails with a message while the stage shows no picture, instead of exporting an empty one', () => {
    const { stage, renders } = fakeStage(null);
    expect(() => exportCaptureImage(stage, picture)).toThrow('Screenshot image is not ready yet.');
    expect(renders).toEqual([]);
  });

  it('fails when the rendered picture cannot be read back', () => {
    expect(() => exportCaptureImage(fakeStage({ x: 0, y: 0, width: 10, height: 10 }, '').stage, picture)).toThrow();
  });
});

describe('saving', () => {
  const host = useFakeHost();
  let error: ReturnType<typeof vi.spyOn>;
  const written = () => host().calls.filter((c) => c.command === 'fs.write_file').map((c) => [c.args.path, Array.from(c.args.data as Uint8Array)]);
  const settings = (imageFormat: string, imageQuality = 80) => host().handle('get_settings', { imageFormat, imageQuality });

  beforeEach(() => {
    // Only the clock is fixed, so the dated names are known.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 7, 9, 5, 2));
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host().handle('path.resolve_directory', ({ directory }: Record<string, unknown>) => (directory === 'Download' ? '/home/u/Downloads' : '/run/u'));
    host().handle('path.join', ({ paths }: Record<string, unknown>) => (paths as string[]).join('/'));
    host().handle('fs.exists', false);
    host().handle('fs.mkdir', null);
    host().handle('fs.write_file', null);
    settings('png');
  });

  /** A home whose folders exist only once made; a write into a missing one fails as the host's does. */
  function freshHome() {
    const folders = new Set(['/home/u']);
    host().handle('fs.mkdir', ({ path }: Record<string, unknown>) => void folders.add(String(path)));
    host().handle('fs.write_file', ({ path }: Record<string, unknown>) => {
      const file = String(path);
      if (!folders.has(file.slice(0, file.lastIndexOf('/')))) throw `failed to write file at path: ${file} with error: No such file or directory`;
    });
    return folders;
  }

  it('Download into a home without a Downloads folder makes the folder and writes the picture there', async () => {
    const folders = freshHome();
    const { stage } = fakeStage({ x: 0, y: 0, width: 1920, height: 1080 });
    await expect(downloadScreenshot(stage, annotated)).resolves.toBe('/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.png');
    expect(folders.has('/home/u/Downloads')).toBe(true);
    expect(host().calls.find((c) => c.command === 'fs.mkdir')?.args).toEqual({ path: '/home/u/Downloads', options: { recursive: true } });
    expect(written()).toEqual([['/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.png', [0, 1, 2]]]);
  });

  it.each([
    ['the folder cannot be made', 'fs.mkdir', 'failed to create directory at path: /home/u/Downloads with error: Permission denied', 'Could not create the Downloads folder /home/u/Downloads: Permission denied'],
    ['the file cannot be written', 'fs.write_file', 'failed to write file at path: /home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.png with error: No space left on device', 'Could not write /home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.png: No space left on device'],
  ])('Download says in plain words what could not be written when %s', async (_case, command, failure, message) => {
    host().handle(command, () => {
      throw failure;
    });
    await expect(downloadScreenshot(fakeStage({ x: 0, y: 0, width: 1, height: 1 }).stage, annotated)).rejects.toThrow(message);
  });

  it('Save As on a home without a Downloads folder makes it first, so the titled dialog opens there', async () => {
    const folders = freshHome();
    host().handle('dialog.save', ({ defaultPath }: Record<string, unknown>) => {
      expect(folders.has('/home/u/Downloads')).toBe(true);
      return String(defaultPath);
    });
    await expect(saveScreenshotAs(fakeStage({ x: 0, y: 0, width: 1, height: 1 }).stage, annotated)).resolves.toMatch(/^\/home\/u\/Downloads\/tarnscreenshot_.*\.png$/);
    expect(host().calls.find((c) => c.command === 'dialog.save')?.args).toMatchObject({ title: 'Save Screenshot' });
    expect(written()).toEqual([[expect.stringMatching(/^\/home\/u\/Downloads\/tarnscreenshot_.*\.png$/), [0, 1, 2]]]);
  });

  it('Save As still opens its dialog when the Downloads folder cannot be made', async () => {
    host().handle('fs.mkdir', () => {
      throw 'failed to create directory at path: /home/u/Downloads with error: Read-only file system';
    });
    host().handle('dialog.save', null);
    await expect(saveScreenshotAs(fakeStage({ x: 0, y: 0, width: 1, height: 1 }).stage, annotated)).resolves.toBeNull();
    expect(error).not.toHaveBeenCalled();
  });

  it('Save As encodes in the format the typed name asks for, and adds the configured extension to a name without one', async () => {
    settings('jpg', 80);
    // A canvas that encodes every format it is asked for.
    const { stage, renders } = fakeStage({ x: 0, y: 0, width: 1920, height: 1080 });
    stage.toCanvas = renderedBy((options) => {
      renders.push(options);
      return `data:${options.mimeType ?? 'image/png'};base64,AAEC`;
    });
    host().handle('dialog.save', '/home/u/Pictures/x.webp');
    await saveScreenshotAs(stage, picture);
    expect(renders.at(-1)).toMatchObject({ mimeType: 'image/webp', quality: 0.8 });
    expect(written()).toEqual([['/home/u/Pictures/x.webp', [0, 1, 2]]]);

    renders.length = 0;
    host().handle('dialog.save', '/home/u/Pictures/y');
    await saveScreenshotAs(stage, picture);
    expect(renders.map((r) => r.mimeType)).toEqual(['image/jpeg']);
    expect(written().at(-1)).toEqual(['/home/u/Pictures/y.jpg', [0, 1, 2]]);
  });

  it('Save As of a PNG name writes the capture\'s own bytes while JPG is configured', async () => {
    settings('jpg');
    host().handle('dialog.save', '/home/u/x.PNG');
    const { stage } = fakeStage({ x: 0, y: 0, width: 1920, height: 1080 }, 'data:image/jpeg;base64,AAEC');
    await saveScreenshotAs(stage, { ...picture, originalBytes: new Uint8Array([9, 8]) });
    expect(written()).toEqual([['/home/u/x.PNG', [9, 8]]]);
  });

  it.each([
    [true, [['/home/u/y.png', [0, 1, 2]]]],
    [false, []],
  ])('Save As asks before an added extension replaces a file; replace %s', async (replace, files) => {
    host().handle('dialog.save', '/home/u/y');
    host().handle('fs.exists', ({ path }: Record<string, unknown>) => path === '/home/u/y.png');
    host().handle('dialog.ask', replace);
    await expect(saveScreenshotAs(fakeStage({ x: 0, y: 0, width: 1, height: 1 }).stage, annotated)).resolves.toBe(replace ? '/home/u/y.png' : null);
    expect(host().calls.find((c) => c.command === 'dialog.ask')?.args).toMatchObject({ message: 'A file named "y.png" already exists. Do you want to replace it?', title: 'Save Screenshot' });
    expect(written()).toEqual(files);
  });
  afterEach(() => {
    error.mockRestore();
    vi.useRealTimers();
  });

  it('Download names the file as Save As proposes it, whatever the screenshot is called', async () => {
    host().handle('dialog.save', null);
    const { stage } = fakeStage({ x: 0, y: 0, width: 1920, height: 1080 });
    await saveScreenshotAs(stage, annotated);
    const proposed = host().calls.find((c) => c.command === 'dialog.save')?.args.defaultPath;
    expect(proposed).toBe('/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.png');
    for (const name of ['Screenshot 12:01:59 PM', 'Scroll a/b - ../../etc', '']) {
      await expect(downloadScreenshot(stage, { ...annotated, name })).resolves.toBe(proposed);
    }
  });

  it('writes an unannotated PNG as the capture\'s own bytes, whatever the zoom', async () => {
    const { stage, renders } = fakeStage({ x: 0, y: 0, width: 10, height: 10 });
    const bytes = await exportImageBytes(stage, { ...picture, originalBytes: new Uint8Array([9, 8]) }, { format: 'png', encode: { mimeType: 'image/png' }, qualityPercent: 100 });
    expect(Array.from(bytes)).toEqual([9, 8]);
    expect(renders).toEqual([]);
  });

  it('encodes through the back end at the quality when the canvas gives PNG for WebP, never PNG bytes under ".webp"', async () => {
    settings('webp', 55.5);
    host().handle('encode_export_image', new Uint8Array([82, 73, 70, 70]));
    const { stage, renders } = fakeStage({ x: 0, y: 0, width: 960, height: 540 });
    await downloadScreenshot(stage, annotated);
    expect(renders[0]).toMatchObject({ mimeType: 'image/webp', quality: 0.555 });
    const encode = host().calls.find((c) => c.command === 'encode_export_image')?.args;
    expect(encode).toEqual({ format: 'webp', quality: 56, bytes: new Uint8Array([0, 1, 2]) });
    expect(written()).toEqual([['/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.webp', [82, 73, 70, 70]]]);
    // The automatic save's command and its file are not borrowed.
    expect(host().calls.map((c) => c.command)).not.toContain('auto_save_image');
    expect(host().calls.map((c) => c.command)).not.toContain('fs.read_file');
  });

  it('fails the save, writing nothing, when the back end answers no picture', async () => {
    settings('webp');
    host().handle('encode_export_image', null);
    const { stage } = fakeStage({ x: 0, y: 0, width: 960, height: 540 });
    await expect(downloadScreenshot(stage, annotated)).rejects.toThrow('The WEBP encoder answered no picture');
    expect(written()).toEqual([]);
  });

  it('keeps the canvas\'s bytes when they are in the asked format', async () => {
    settings('jpg', 55.5);
    const { stage, renders } = fakeStage({ x: 0, y: 0, width: 1920, height: 1080 }, 'data:image/jpeg;base64,AAEC');
    await downloadScreenshot(stage, picture);
    expect(renders[0]).toMatchObject({ mimeType: 'image/jpeg', quality: 0.555 });
    expect(written()).toEqual([['/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.jpg', [0, 1, 2]]]);
  });

  it('Download takes the next free name and never replaces another file, also for two at once', async () => {
    const files = new Set(['/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02.png']);
    host().handle('fs.exists', ({ path }: Record<string, unknown>) => files.has(String(path)));
    host().handle('fs.write_file', ({ path }: Record<string, unknown>) => void files.add(String(path)));
    const { stage } = fakeStage({ x: 0, y: 0, width: 1920, height: 1080 });
    const paths = await Promise.all([downloadScreenshot(stage, annotated), downloadScreenshot(stage, annotated)]);
    expect(paths).toEqual(['/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02-2.png', '/home/u/Downloads/tarnscreenshot_2026-03-07_09-05-02-3.png']);
  });

  it('Download fails with the export\'s message while no picture is shown, writing nothing', async () => {
    await expect(downloadScreenshot(fakeStage(null).stage, annotated)).rejects.toThrow('Screenshot image is not ready yet.');
    expect(written()).toEqual([]);
    expect(error).toHaveBeenCalledWith('Failed to download:', expect.any(Error));
  });

  it('Save As proposes the Downloads folder and writes where the dialog answers', async () => {
    host().handle('dialog.save', '/home/u/Pictures/mine.png');
    const { stage } = fakeStage({ x: 0, y: 0, width: 1920, height: 1080 });
    await expect(saveScreenshotAs(stage, annotated)).resolves.toBe('/home/u/Pictures/mine.png');
    const dialog = host().calls.find((c) => c.command === 'dialog.save')?.args;
    expect(dialog?.defaultPath).toMatch(/^\/home\/u\/Downloads\/tarnscreenshot_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png$/);
    expect(dialog?.filters).toEqual([{ name: 'PNG Image', extensions: ['png'] }]);
    expect(written()).toEqual([['/home/u/Pictures/mine.png', [0, 1, 2]]]);
  });

  it('Save As cancelled writes and logs nothing', async () => {
    host().handle('dialog.save', null);
    await expect(saveScreenshotAs(fakeStage({ x: 0, y: 0, width: 1, height: 1 }).stage, annotated)).resolves.toBeNull();
    expect(written()).toEqual([]);
    expect(error).not.toHaveBeenCalled();
  });

  it('Save As passes a plain-text failure of the file service on unchanged', async () => {
    host().handle('dialog.save', '/home/u/a.png');
    host().handle('fs.write_file', () => {
      throw 'disk full';
    });
    await expect(saveScreenshotAs(fakeStage({ x: 0, y: 0, width: 1, height: 1 }).stage, annotated)).rejects.toBe('disk full');
    expect(error).toHaveBeenCalledWith('Failed to save file:', 'disk full');
  });
});
