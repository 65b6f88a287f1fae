import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createScreenshotLibrary } from '../../src/library/screenshotLibrary.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { DATA_DIR, installMemoryFs } from './memoryFs.ts';
import { PNG, shot } from './libraryShot.ts';

const fileUrl = (path: string) => `asset://localhost/${encodeURIComponent(path)}`;

describe('screenshot library', () => {
  const host = useFakeHost();
  let fs: ReturnType<typeof installMemoryFs>;
  let error: ReturnType<typeof vi.spyOn>;
  let warn: ReturnType<typeof vi.spyOn>;
  const decodeSize = vi.fn((url: string) =>
    url.includes('broken') ? Promise.reject(new Error(`Failed to decode persisted screenshot: ${url}`)) : Promise.resolve({ width: 64, height: 48 }),
  );
  const library = () => createScreenshotLibrary({ decodeSize });
  const manifest = () => JSON.parse(fs.text('library/manifest.json') ?? 'null') as { version: number; screenshots: Record<string, unknown>[] };

  beforeEach(() => {
    fs = installMemoryFs(host());
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  it('starts empty on a first start and writes an empty manifest', async () => {
    const lib = library();
    expect(await lib.load()).toEqual([]);
    expect(fs.folders).toContain(`${DATA_DIR}/library/images`);
    await lib.write?.([]);
    expect(fs.text('library/manifest.json')).toBe('{\n  "version": 1,\n  "screenshots": []\n}');
  });

  it('rebuilds the list from the pictures when there is no manifest', async () => {
    fs.put('library/images/b.png', PNG, 2000);
    fs.put('library/images/ABC.PNG', PNG, 5000);
    fs.put('library/images/broken.png', PNG, 9000);
    fs.put('library/images/notes.txt', 'hello', 9000);
    fs.put('library/images/my shot.png', PNG, 9000);

    const lib = library();
    const loaded = await lib.load();
    // A name that is no safe id is renamed to one and offered with its own name.
    expect(loaded.map((s) => s.id)).toEqual(['recovered-my-shot', 'ABC', 'b']);
    expect(loaded[0]).toEqual({
      id: 'recovered-my-shot',
      name: 'Recovered my shot',
      dataUrl: fileUrl(`${DATA_DIR}/library/images/recovered-my-shot.png`),
      timestamp: 9000,
      width: 64,
      height: 48,
      annotations: [],
      originalFilePath: `${DATA_DIR}/library/images/recovered-my-shot.png`,
    });
    expect(fs.names()).not.toContain('library/images/my shot.png');
    expect(loaded[1]).toEqual({
      id: 'ABC',
      name: 'Recovered ABC',
      dataUrl: fileUrl(`${DATA_DIR}/library/images/ABC.PNG`),
      timestamp: 5000,
      width: 64,
      height: 48,
      annotations: [],
      originalFilePath: `${DATA_DIR}/library/images/ABC.PNG`,
    });
    // One picture that does not decode does not cost the others, and the user is told of it.
    expect(warn).toHaveBeenCalledWith('Skipped a library picture that could not be recovered:', expect.any(Error));
    expect(lib.notice?.()).toBe('The picture "broken.png" in the library folder could not be offered again: it could not be renamed or read. It is left where it is.');
  });

  it('offers every picture whose name is no safe id under one that is, and names those it cannot rename', async () => {
    fs.put('library/manifest.json', JSON.stringify({ version: 1, screenshots: [{ id: 'recovered-a-b', name: 'kept', timestamp: 1, width: 1, height: 1 }] }));
    fs.put('library/images/recovered-a-b.png', PNG, 1);
    fs.put('library/images/a.b.png', PNG, 4000);
    fs.put('library/images/a b.png', PNG, 3000);
    fs.put('library/images/Écran 1.png', PNG, 2000);
    fs.put('library/images/stuck\u0001.png', PNG, 1000);
    host().handle('fs.rename', (args: Record<string, unknown>) => {
      const [from, to] = [`${DATA_DIR}/${String(args.path)}`, `${DATA_DIR}/${String(args.newPath)}`];
      const moved = fs.files.get(from);
      if (!moved || from.includes('stuck')) throw `failed to rename path: ${from} with error: Invalid argument`;
      if (fs.files.has(to)) throw `failed to rename path: ${from} with error: File exists`;
      fs.files.delete(from);
      fs.files.set(to, moved);
      return null;
    });
    const lib = library();
    const loaded = await lib.load();
    expect(loaded.map((s) => [s.id, s.name])).toEqual([
      ['recovered-a-b-2', 'Recovered a.b'],
      ['recovered-a-b-3', 'Recovered a b'],
      ['recovered-cran-1', 'Recovered Écran 1'],
      ['recovered-a-b', 'kept'],
    ]);
    expect(lib.notice?.()).toBe('The picture "stuck\u0001.png" in the library folder could not be offered again: it could not be renamed or read. It is left where it is.');
    await lib.write?.(loaded);
    expect(manifest().screenshots.map((e) => e.imageRelativePath)).toEqual([
      'library/images/recovered-a-b-2.png',
      'library/images/recovered-a-b-3.png',
      'library/images/recovered-cran-1.png',
      'library/images/recovered-a-b.png',
    ]);
  });

  it('writes each picture once and a manifest that loads back', async () => {
    const lib = library();
    await lib.load();
    const first = shot('a1', {
      captureMode: 'region',
      capturePlatform: 'windows',
      thumbnailDataUrl: 'data:image/png;base64,AA',
      annotations: [{ id: 'n1', type: 'step', x: 1, y: 2, stepNumber: 1 }],
    });
    const second = shot('b2', { thumbnailDataUrl: 'blob:tarn/thumb', originalFilePath: '/tmp/b2.png' }, false);
    fs.files.set('/tmp/b2.png', { bytes: new Uint8Array([9]), mtime: 0 });

    const written = await lib.write?.([first, second]);
    const paths = { a1: `${DATA_DIR}/library/images/a1.png`, b2: `${DATA_DIR}/library/images/b2.png` };
    expect(written).toEqual({
      changes: [
        { id: 'a1', path: paths.a1 },
        { id: 'b2', path: paths.b2 },
      ],
    });
    expect(Array.from(fs.files.get(paths.b2)?.bytes ?? [])).toEqual([9]);
    expect(manifest().screenshots.map((entry) => Object.keys(entry))).toEqual([
      ['id', 'name', 'timestamp', 'width', 'height', 'captureMode', 'capturePlatform', 'annotations', 'thumbnailDataUrl', 'imageRelativePath'],
      ['id', 'name', 'timestamp', 'width', 'height', 'annotations', 'imageRelativePath'],
    ]);

    const imageWrites = () => host().calls.filter((c) => c.command === 'fs.write_file' && String(c.args.path).startsWith('library/images/')).length;
    const before = imageWrites();
    expect(await lib.write?.([{ ...first, originalFilePath: paths.a1 }, { ...second, originalFilePath: paths.b2 }])).toEqual({ changes: [] });
    expect(imageWrites()).toBe(before);

    const loaded = await library().load();
    expect(loaded[0]).toEqual({
      id: 'a1',
      name: 'Screenshot a1',
      timestamp: 10,
      width: 4,
      height: 3,
      captureMode: 'region',
      capturePlatform: 'windows',
      annotations: first.annotations,
      thumbnailDataUrl: 'data:image/png;base64,AA',
      dataUrl: fileUrl(paths.a1),
      originalFilePath: paths.a1,
    });
    expect(loaded[1]).not.toHaveProperty('thumbnailDataUrl');
  });

  it('sets an unreadable manifest aside and offers the pictures again instead of an empty list', async () => {
    const broken = '{"version":1,"screenshots":[{"id":"a"';
    fs.put('library/manifest.json', broken);
    fs.put('library/images/a.png', PNG, 100);
    const lib = library();

    const loaded = await lib.load();
    expect(error).toHaveBeenCalledWith('Failed to parse screenshot library manifest:', expect.any(SyntaxError));
    expect(loaded.map((s) => s.name)).toEqual(['Recovered a']);
    const aside = fs.names().find((name) => /^library\/manifest\.corrupt-\d+\.json$/.test(name));
    expect(aside && fs.text(aside)).toBe(broken);
    expect(fs.text('library/manifest.json')).toBeUndefined();

    await lib.write?.(loaded);
    expect(manifest().screenshots.map((entry) => entry.id)).toEqual(['a']);
  });

  const ASIDE = /^library\/manifest\.corrupt-\d+\.json$/;
  const asideNames = () => fs.names().filter((name) => ASIDE.test(name));
  const VALID = JSON.stringify({ version: 1, screenshots: [] });

  it.each([
    ['text that is no JSON', 'not json', undefined],
    ['a folder', '', 'directory'],
    ['a file it may not read', VALID, 'unreadable'],
    ['a link out of the scope', VALID, 'outsideLink'],
  ] as const)('sets aside a manifest that is %s and starts a new one', async (_name, content, odd) => {
    fs.put('library/manifest.json', content, 0, odd);
    fs.put('library/images/a1.png', PNG, 100);
    const lib = library();

    const loaded = await lib.load();
    expect(loaded.map((s) => s.name)).toEqual(['Recovered a1']);
    const [aside, ...more] = asideNames();
    expect(more).toEqual([]);
    expect(aside && fs.odd(aside)).toBe(odd);
    expect(aside && fs.text(aside)).toBe(content);

    await lib.write?.([shot('a2'), ...loaded]);
    expect(manifest().screenshots.map((entry) => entry.id)).toEqual(['a2', 'a1']);
    expect(fs.names()).toContain('library/images/a2.png');
  });

  it.each([
    ['text that is no JSON', 'not json', undefined],
    ['a folder', '', 'directory'],
  ] as const)('writes the pictures but never replaces a manifest that is %s and cannot be set aside', async (_name, content, odd) => {
    fs.put('library/manifest.json', content, 0, odd);
    fs.put('library/images/a1.png', PNG, 100);
    host().handle('fs.rename', () => {
      throw 'failed to rename path: library/manifest.json with error: Operation not permitted';
    });
    const lib = library();
    expect((await lib.load()).map((s) => s.id)).toEqual(['a1']);

    await expect(lib.write?.([shot('a2')])).rejects.toThrow(
      'library/manifest.json cannot be read and cannot be set aside (failed to rename path: library/manifest.json with error: Operation not permitted)',
    );
    expect(fs.names()).toEqual(['library/images/a1.png', 'library/images/a2.png', 'library/manifest.json']);
    expect(fs.odd('library/manifest.json')).toBe(odd);
    expect(fs.text('library/manifest.json')).toBe(content);
  });

  it('writes the pictures but not the manifest after a load that failed', async () => {
    fs.put('library/manifest.json', VALID);
    host().handle('path.resolve_directory', () => {
      throw 'no data folder';
    });
    const lib = library();
    await expect(lib.load()).rejects.toBe('no data folder');
    host().handle('path.resolve_directory', DATA_DIR);

    await expect(lib.write?.([shot('a2')])).rejects.toThrow('its manifest is not replaced');
    expect(fs.names()).toEqual(['library/images/a2.png', 'library/manifest.json']);
    expect(fs.text('library/manifest.json')).toBe(VALID);
  });

  it('copies the manifest aside before a write leaves out the entries it could not use', async () => {
    const entry = (id: string) => ({ id, name: id, timestamp: 1, width: 1, height: 1 });
    const original = JSON.stringify({ version: 1, screenshots: [entry('k1'), entry('../x'), entry('k1'), 'junk'] });
    fs.put('library/manifest.json', original);
    fs.put('library/images/k1.png', PNG);
    const lib = library();
    const loaded = await lib.load();
    expect(loaded.map((s) => s.id)).toEqual(['k1']);
    const [aside, ...more] = asideNames();
    expect(more).toEqual([]);
    expect(aside && fs.text(aside)).toBe(original);

    await lib.write?.(loaded);
    expect(manifest().screenshots.map((e) => e.id)).toEqual(['k1']);
    expect(aside && fs.text(aside)).toBe(original);
  });

  it('keeps the annotations of a saved screenshot within reach of its picture, and no other entry is touched', async () => {
    const clean = { id: 'r1', type: 'rectangle', x: 10, y: 20, width: 100, height: 50, strokeColor: '#ef4444', strokeWidth: 4 };
    const damaged = [
      { id: 'a1', type: 'speech', x: 400, y: 400, width: -1e308, height: 1e308, text: 'hi' },
      { id: 'a2', type: 'blur', x: 0, y: 0, width: 1e9, height: 1e9 },
      { id: 'a3', type: 'arrow', x: 0, y: 0, points: [10, 10, 1e300, -1e300], strokeWidth: 1e308 },
      { id: 'a4', type: 'rectangle', x: 1e12, y: 5, width: 10, height: 10 },
      { id: 'a5', type: 'text', x: 5, y: 5, text: 'big', fontSize: 1e308, rotation: 1e308 },
      clean,
    ];
    const entry = (id: string, annotations: unknown[]) => ({ id, name: id, timestamp: 1, width: 800, height: 600, annotations, imageRelativePath: `library/images/${id}.png` });
    const original = JSON.stringify({ version: 1, screenshots: [entry('bad', damaged), entry('good', [clean])] });
    fs.put('library/manifest.json', original);
    fs.put('library/images/bad.png', PNG);
    fs.put('library/images/good.png', PNG);
    const lib = library();
    const loaded = await lib.load();

    const [bad, good] = loaded;
    expect(good?.annotations).toEqual([clean]);
    // The picture is 800 × 600: its reach runs from -800 to 1600 across and from -800 to 1400 down.
    expect(bad?.annotations).toEqual([
      { id: 'a1', type: 'speech', x: 400, y: 400, width: -1200, height: 1000, text: 'hi' },
      { id: 'a2', type: 'blur', x: 0, y: 0, width: 1600, height: 1400 },
      { id: 'a3', type: 'arrow', x: 0, y: 0, points: [10, 10, 1600, -800], strokeWidth: 2400 },
      { id: 'a5', type: 'text', x: 5, y: 5, text: 'big', fontSize: 2400, rotation: 1e308 % 360 },
      clean,
    ]);
    expect(lib.notice?.()).toMatch(
      /^Some annotations of the saved library were damaged: 1 annotation far outside its picture is left out, and 4 annotations too large to draw are brought within reach of their pictures\. The library as it was is kept as .*library\/manifest\.corrupt-\d+\.json\.$/,
    );
    const [aside, ...more] = asideNames();
    expect(more).toEqual([]);
    expect(aside && fs.text(aside)).toBe(original);
  });

  it('keeps a manifest with unusable entries when it cannot copy it aside', async () => {
    const original = JSON.stringify({ version: 1, screenshots: [{ id: '../x' }] });
    fs.put('library/manifest.json', original);
    host().handle('fs.write_file', (args: Record<string, unknown>) => {
      if (ASIDE.test(String(args.path))) throw 'failed to write file at path: aside with error: Read-only file system';
      fs.put(String(args.path), args.data as Uint8Array);
      return null;
    });
    const lib = library();
    await lib.load();
    await expect(lib.write?.([shot('a2')])).rejects.toThrow(
      'library/manifest.json holds unusable entries and cannot be copied aside (failed to write file at path: aside with error: Read-only file system)',
    );
    expect(fs.text('library/manifest.json')).toBe(original);
    expect(fs.names()).toContain('library/images/a2.png');
  });

  it('adopts the pictures a manifest does not list, by time among its entries', async () => {
    const entry = (id: string, timestamp: number) => ({ id, name: id, timestamp, width: 1, height: 1, annotations: [] });
    const original = JSON.stringify({ version: 1, screenshots: [entry('k1', 5000), entry('k2', 1000)] });
    fs.put('library/manifest.json', original);
    fs.put('library/images/k1.png', PNG, 1);
    fs.put('library/images/k2.png', PNG, 1);
    fs.put('library/images/u1.png', PNG, 3000);
    fs.put('library/images/u2.png', PNG, 9000);
    fs.put('library/images/broken.png', PNG, 7000);
    fs.put('library/images/notes.txt', 'hello', 8000);

    const loaded = await library().load();
    expect(loaded.map((s) => s.id)).toEqual(['u2', 'k1', 'u1', 'k2']);
    expect(loaded[2]).toEqual({
      id: 'u1',
      name: 'Recovered u1',
      dataUrl: fileUrl(`${DATA_DIR}/library/images/u1.png`),
      timestamp: 3000,
      width: 64,
      height: 48,
      annotations: [],
      originalFilePath: `${DATA_DIR}/library/images/u1.png`,
    });
    // A picture that does not decode is left where it is, and nothing was dropped, so nothing is set aside.
    expect(fs.names()).toContain('library/images/broken.png');
    expect(asideNames()).toEqual([]);
    expect(fs.text('library/manifest.json')).toBe(original);
  });

  it('refuses ids and picture paths that would leave the library folder', async () => {
    fs.put(
      'library/manifest.json',
      JSON.stringify({
        version: 1,
        screenshots: [
          { id: '../../../.ssh/id', name: 'x', timestamp: 1, width: 1, height: 1 },
          { id: 'ok', name: 'y', timestamp: 1, width: 1, height: 1, imageRelativePath: 'library/images/../../secret.png' },
          { id: 'good', name: 'z', timestamp: 1, width: 1, height: 1, imageRelativePath: 'library/images/good.png' },
        ],
      }),
    );
    const lib = library();
    expect((await lib.load()).map((s) => s.id)).toEqual(['good']);

    await expect(lib.deleteImage('../manifest')).rejects.toThrow('Unsafe screenshot id');
    await lib.write?.([shot('../evil'), shot('fine')]);
    const touched = host().calls.flatMap((c) => [String(c.args.path ?? ''), ...((c.args.paths as string[] | undefined) ?? [])]);
    expect(touched.some((path) => path.includes('..'))).toBe(false);
    expect(manifest().screenshots.map((entry) => entry.id)).toEqual(['fine']);
  });

  it('still saves the others when one picture cannot be had, and keeps the entry of a saved one whose file is gone', async () => {
    vi.stubGlobal('fetch', vi.fn(() => Promise.resolve({ ok: false, status: 404 })));
    const gone = shot('gone', { originalFilePath: `${DATA_DIR}/library/images/gone.png`, annotations: [{ id: 'n', type: 'step', x: 1, y: 2, stepNumber: 1 }] }, false);
    const unsaved = shot('fresh', { originalFilePath: '/run/u/tarn-screenshot-captures/scroll-1.png' }, false);
    const lib = library();
    await lib.load();
    expect(await lib.write?.([shot('a1'), gone, unsaved, shot('c3')])).toEqual({
      changes: [
        { id: 'a1', path: `${DATA_DIR}/library/images/a1.png` },
        { id: 'c3', path: `${DATA_DIR}/library/images/c3.png` },
      ],
      unsaved:
        'the picture of Screenshot fresh could not be written (Unable to fetch screenshot preview: 404); the picture file of Screenshot gone is missing; its entry is kept',
    });
    expect(manifest().screenshots.map((entry) => entry.id)).toEqual(['a1', 'gone', 'c3']);
    expect(manifest().screenshots[1]).toMatchObject({
      id: 'gone',
      annotations: [{ id: 'n', type: 'step', x: 1, y: 2, stepNumber: 1 }],
      imageRelativePath: 'library/images/gone.png',
      missingPicture: true,
    });
    expect(fs.names()).toEqual(['library/images/a1.png', 'library/images/c3.png', 'library/manifest.json']);
    expect(error).toHaveBeenCalledWith(expect.stringContaining('gone'), new Error('Unable to fetch screenshot preview: 404'));

    // Put back, it is listed as before, and the next write drops the mark.
    fs.put('library/images/gone.png', PNG);
    const reloaded = await library().load();
    expect(reloaded.map((s) => s.id)).toEqual(expect.arrayContaining(['a1', 'gone', 'c3']));
    await lib.write?.([shot('a1'), gone, shot('c3')]);
    expect(manifest().screenshots[1]).not.toHaveProperty('missingPicture');
    vi.unstubAllGlobals();
  });

  it('removes a deleted screenshot\'s picture with the next write, once the manifest records it, and minds no missing one', async () => {
    const entry = (id: string) => ({ id, name: id, timestamp: 1, width: 1, height: 1, annotations: [] });
    fs.put('library/manifest.json', JSON.stringify({ version: 1, screenshots: [entry('a1'), entry('b1')] }));
    fs.put('library/images/a1.png', PNG);
    fs.put('library/images/b1.png', PNG);
    const lib = library();
    const kept = (await lib.load()).filter((s) => s.id === 'b1');
    await lib.deleteImage('a1');
    await lib.deleteImage('never-saved');
    expect(fs.names()).toContain('library/images/a1.png');

    const atManifestWrite: string[][] = [];
    host().handle('fs.write_file', (args: Record<string, unknown>) => {
      if (args.path === 'library/manifest.json') atManifestWrite.push(fs.names());
      fs.put(String(args.path), args.data as Uint8Array);
      return null;
    });
    // Even a list that still holds it, taken before the deletion, does not save it.
    await lib.write?.([shot('a1'), ...kept]);
    expect(atManifestWrite[0]).toContain('library/images/a1.png');
    expect(manifest()).toMatchObject({ version: 1, screenshots: [{ id: 'b1' }], deleted: ['a1'] });
    expect(fs.names()).toEqual(['library/images/b1.png', 'library/manifest.json']);

    // Once it is gone, the manifest no longer needs to name it.
    await lib.write?.(kept);
    expect(manifest()).toEqual({ version: 1, screenshots: [expect.objectContaining({ id: 'b1' })] });
  });

  it('does not adopt the pictures the manifest records as deleted, and removes them with the next write', async () => {
    const entry = (id: string) => ({ id, name: id, timestamp: 1, width: 1, height: 1, annotations: [] });
    const original = { version: 1, screenshots: [entry('k1')], deleted: ['gone1', 'k1', '../x', 7] };
    fs.put('library/manifest.json', JSON.stringify(original));
    fs.put('library/images/k1.png', PNG, 1);
    fs.put('library/images/gone1.png', PNG, 5000);
    fs.put('library/images/u1.png', PNG, 3000);
    const lib = library();

    const loaded = await lib.load();
    // A listed entry wins over a deletion the manifest records for it.
    expect(loaded.map((s) => s.id)).toEqual(['u1', 'k1']);
    expect(fs.text('library/manifest.json')).toBe(JSON.stringify(original));

    await lib.write?.(loaded);
    expect(fs.names()).toEqual(['library/images/k1.png', 'library/images/u1.png', 'library/manifest.json']);
    expect(manifest().screenshots.map((e) => e.id)).toEqual(['u1', 'k1']);
    expect((await library().load()).map((s) => s.id)).toEqual(['u1', 'k1']);
  });

  it('keeps trying to remove a deleted picture, and no start in between takes it back', async () => {
    fs.put('library/images/a1.png', PNG);
    let refusals = 2;
    host().handle('fs.remove', (args: Record<string, unknown>) => {
      if (refusals-- > 0) throw 'failed to remove path: library/images/a1.png with error: Permission denied';
      fs.files.delete(`${DATA_DIR}/${String(args.path)}`);
      return null;
    });
    const first = library();
    expect((await first.load()).map((s) => s.id)).toEqual(['a1']);
    await first.deleteImage('a1');
    await first.write?.([]);
    expect(error).toHaveBeenCalledWith(
      'Failed to remove the picture of deleted screenshot a1; the next write tries again:',
      'failed to remove path: library/images/a1.png with error: Permission denied',
    );
    expect(manifest()).toEqual({ version: 1, screenshots: [], deleted: ['a1'] });

    // The next run tries again with its first write.
    const second = library();
    expect(await second.load()).toEqual([]);
    await second.write?.([shot('c3')]);
    expect(fs.names()).toContain('library/images/a1.png');
    expect(await library().load()).toEqual([expect.objectContaining({ id: 'c3' })]);
    await second.write?.([shot('c3', { originalFilePath: `${DATA_DIR}/library/images/c3.png` })]);
    expect(fs.names()).toEqual(['library/images/c3.png', 'library/manifest.json']);
    expect(manifest()).toEqual({ version: 1, screenshots: [expect.objectContaining({ id: 'c3' })], deleted: ['a1'] });
    await second.write?.([shot('c3', { originalFilePath: `${DATA_DIR}/library/images/c3.png` })]);
    expect(manifest()).not.toHaveProperty('deleted');
  });
  it('loads and saves a library with one manifest write and the same few host calls whatever its size', async () => {
    const callsFor = async (size: number) => {
      fs.files.clear();
      const ids = Array.from({ length: size }, (_, i) => `s${i}`);
      for (const id of ids) fs.put(`library/images/${id}.png`, PNG);
      fs.put('library/manifest.json', JSON.stringify({ version: 1, screenshots: ids.map((id) => ({ id, name: id, timestamp: 1, width: 4, height: 3, annotations: [] })) }));
      const lib = library();
      const from = host().calls.length;
      const loaded = await lib.load();
      const loadCalls = host().calls.slice(from).map((c) => c.command);
      const saveFrom = host().calls.length;
      await lib.write?.(loaded.map((s) => ({ ...s, name: `${s.name}!` })));
      const saveCalls = host().calls.slice(saveFrom).map((c) => c.command);
      expect(manifest().screenshots.map((entry) => entry.name)).toEqual(ids.map((id) => `${id}!`));
      return { loadCalls, saveCalls };
    };
    const small = await callsFor(1);
    const large = await callsFor(300);
    expect(large).toEqual(small);
    expect(large.saveCalls.filter((command) => command === 'fs.write_file')).toHaveLength(1);
  });

  it('writes a picture on its own at once, and a later write finds it in place', async () => {
    const lib = library();
    await lib.load();
    const path = `${DATA_DIR}/library/images/p1.png`;
    expect(await lib.writePicture?.(shot('p1'))).toEqual({ id: 'p1', path });
    expect(fs.files.get(path)?.bytes).toEqual(PNG);
    expect(fs.text('library/manifest.json')).toBeUndefined();
    // Already in the library: nothing more is written for it.
    expect(await lib.writePicture?.(shot('p1', { originalFilePath: path }))).toBeUndefined();
    const before = host().calls.length;
    expect(await lib.write?.([shot('p1', { originalFilePath: path })])).toEqual({ changes: [] });
    expect(host().calls.slice(before).filter((c) => c.command === 'fs.write_file').map((c) => c.args.path)).toEqual(['library/manifest.json']);
  });
  it('sends no manifest that the file already holds, and sends it again once it changes', async () => {
    const lib = library();
    await lib.load();
    const path = `${DATA_DIR}/library/images/m1.png`;
    const manifestWrites = () => host().calls.filter((c) => c.command === 'fs.write_file' && c.args.path === 'library/manifest.json').length;
    await lib.write?.([shot('m1')]);
    await lib.write?.([shot('m1', { originalFilePath: path })]);
    expect(manifestWrites()).toBe(1);

    // The next start reads it and writes the same list back: nothing to send.
    const next = library();
    const loaded = await next.load();
    await next.write?.(loaded);
    expect(manifestWrites()).toBe(1);
    await next.write?.(loaded.map((s) => ({ ...s, name: 'Renamed' })));
    expect(manifestWrites()).toBe(2);
    expect(manifest().screenshots[0]?.name).toBe('Renamed');
  });
});
