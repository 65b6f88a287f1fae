import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { screenshotName, scrollingName } from '../../src/shared/captureData.ts';
import { createScreenshotLibrary } from '../../src/library/screenshotLibrary.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { DATA_DIR, installMemoryFs } from './memoryFs.ts';
import { PNG, shot } from './libraryShot.ts';

const fileUrl = (path: string) => `asset://localhost/${encodeURIComponent(path)}`;
const OTHER_PNG = new Uint8Array([137, 80, 78, 71, 1, 2, 3]);

/** A record as the back end writes it beside the picture it keeps. */
const record = (id: string, timestamp: number, captureMode = 'fullscreen') =>
  JSON.stringify({ id, timestamp, width: 1920, height: 1080, captureMode, capturePlatform: 'windows', annotations: [] });

describe('the library intake', () => {
  const host = useFakeHost();
  let fs: ReturnType<typeof installMemoryFs>;
  const library = () => createScreenshotLibrary({ decodeSize: () => Promise.resolve({ width: 64, height: 48 }) });
  const manifest = () => JSON.parse(fs.text('library/manifest.json') ?? 'null') as { screenshots: Record<string, unknown>[]; deleted?: string[] };
  const intakeNames = () => fs.names().filter((name) => name.startsWith('library/intake/'));
  const keep = (id: string, timestamp: number, mode?: string, picture = PNG) => {
    fs.put(`library/intake/${id}.png`, picture);
    fs.put(`library/intake/${id}.json`, record(id, timestamp, mode));
  };

  beforeEach(() => {
    fs = installMemoryFs(host());
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  it('makes every kept capture the manifest lacks its entry, with its name, mode and time, never "Recovered"', async () => {
    fs.put(
      'library/manifest.json',
      JSON.stringify({
        version: 1,
        screenshots: [{ id: 'saved', name: 'Saved', timestamp: 3000, width: 4, height: 3, annotations: [], imageRelativePath: 'library/images/saved.png' }],
        deleted: ['gone'],
      }),
    );
    fs.put('library/images/saved.png', PNG);
    // Taken, kept, and the page ended before its manifest: one with its picture written, one without.
    keep('late', 5000, 'fullscreen', OTHER_PNG);
    keep('later', 6000, 'region');
    fs.put('library/images/later.png', PNG);
    // In the manifest already, or deleted: not taken in twice, not brought back.
    keep('saved', 3000);
    keep('gone', 1000);
    // Half-kept: a picture whose record was never written is only a picture.
    fs.put('library/intake/half.png', PNG);
    // A picture a crash left without entry or record is still offered as recovered.
    fs.put('library/images/orphan.png', PNG, 4000);

    const lib = library();
    const loaded = await lib.load();
    expect(loaded.map((entry) => [entry.id, entry.name])).toEqual([
      ['later', screenshotName(new Date(6000))],
      ['late', screenshotName(new Date(5000))],
      ['orphan', 'Recovered orphan'],
      ['saved', 'Saved'],
    ]);
    expect(loaded[1]).toEqual({
      id: 'late',
      name: screenshotName(new Date(5000)),
      timestamp: 5000,
      width: 1920,
      height: 1080,
      captureMode: 'fullscreen',
      capturePlatform: 'windows',
      annotations: [],
      dataUrl: fileUrl(`${DATA_DIR}/library/images/late.png`),
      originalFilePath: `${DATA_DIR}/library/images/late.png`,
    });
    // Its picture is in the image folder before anything shows it from there.
    expect(fs.files.get(`${DATA_DIR}/library/images/late.png`)?.bytes).toEqual(OTHER_PNG);

    await lib.write?.(loaded);
    expect(manifest().screenshots.map((entry) => [entry.id, entry.name, entry.captureMode])).toEqual([
      ['later', screenshotName(new Date(6000)), 'region'],
      ['late', screenshotName(new Date(5000)), 'fullscreen'],
      ['orphan', 'Recovered orphan', undefined],
      ['saved', 'Saved', undefined],
    ]);
    // Held by the manifest now, so the intake lets them go; the deleted one's too, as the
    // manifest records it. The half-kept picture names nothing the manifest holds.
    expect(intakeNames()).toEqual(['library/intake/half.png']);
  });

  it('names a kept scrolling capture by its window and keeps the annotations a hand-off brought', async () => {
    const arrow = { id: 'a1', type: 'arrow', x: 0, y: 0, points: [2, 3, 30, 20], stroke: '#ff0000', strokeWidth: 4 };
    fs.put('library/intake/scrolled.png', PNG);
    fs.put('library/intake/scrolled.json', JSON.stringify({ id: 'scrolled', timestamp: 7000, width: 800, height: 5000, captureMode: 'scrolling', capturePlatform: 'windows', windowTitle: 'Docs', annotations: [] }));
    fs.put('library/intake/handed.png', PNG);
    fs.put('library/intake/handed.json', JSON.stringify({ id: 'handed', timestamp: 8000, width: 40, height: 30, captureMode: 'region', capturePlatform: 'windows', annotations: [arrow] }));

    const lib = library();
    const loaded = await lib.load();
    expect(loaded.map((entry) => [entry.id, entry.name, entry.captureMode, entry.annotations])).toEqual([
      ['handed', screenshotName(new Date(8000)), 'region', [arrow]],
      ['scrolled', scrollingName('Docs', new Date(7000)), 'scrolling', []],
    ]);
    await lib.write?.(loaded);
    expect(manifest().screenshots.map((entry) => [entry.id, entry.name, entry.annotations])).toEqual([
      ['handed', screenshotName(new Date(8000)), [arrow]],
      ['scrolled', scrollingName('Docs', new Date(7000)), []],
    ]);
    expect(intakeNames()).toEqual([]);
  });

  it('keeps a capture in the intake until a manifest on disk holds its entry', async () => {
    fs.put('library/manifest.json', '{"version":1,"screenshots":[{"id":"a"');
    keep('x', 5000);
    const lib = library();
    const loaded = await lib.load();
    expect(loaded.map((entry) => entry.id)).toEqual(['x']);
    // After a write the manifest holds it; a write that could not write one keeps the intake.
    fs.put('library/manifest.json', 'taken by someone');
    host().handle('fs.rename', () => {
      throw 'Operation not permitted';
    });
    const again = library();
    await again.load();
    await expect(again.write?.(loaded)).rejects.toThrow();
    expect(intakeNames()).toEqual(['library/intake/x.json', 'library/intake/x.png']);
  });

  it('lets the intake copies of a capture taken in while the page runs go only with the write that saves it', async () => {
    const lib = library();
    await lib.load();
    keep('live', 7000);
    // The write that ran before the capture arrived saves nothing of it.
    await lib.write?.([]);
    expect(intakeNames()).toEqual(['library/intake/live.json', 'library/intake/live.png']);
    await lib.write?.([shot('live')]);
    expect(manifest().screenshots.map((entry) => entry.id)).toEqual(['live']);
    expect(intakeNames()).toEqual([]);
  });

  it('never brings back a deleted capture from the intake', async () => {
    const lib = library();
    await lib.load();
    keep('doomed', 7000);
    await lib.write?.([shot('doomed')]);
    keep('doomed', 7000);
    await lib.deleteImage('doomed');
    await lib.write?.([]);
    expect(intakeNames()).toEqual([]);
    expect((await library().load()).map((entry) => entry.id)).toEqual([]);
  });

  it('tells where a manifest that could not be read was set aside', async () => {
    fs.put('library/manifest.json', '{"version":1,"screenshots":[{"id":"a"');
    const lib = library();
    await lib.load();
    const aside = fs.names().find((name) => /^library\/manifest\.corrupt-\d+\.json$/.test(name));
    expect(lib.notice?.()).toBe(
      `The saved library could not be read. It was set aside as ${DATA_DIR}/${aside}, which keeps its names and annotations; its pictures are offered again as recovered captures.`,
    );
    expect(library().notice?.()).toBeUndefined();
  });
});
