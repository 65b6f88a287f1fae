import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Screenshot } from '../../src/shared/screenshot.ts';
import type { FakeHost } from '../../src/bridge/fake.ts';
import { createScreenshotLibrary } from '../../src/library/screenshotLibrary.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { DATA_DIR, installMemoryFs } from './memoryFs.ts';
import { shot } from './libraryShot.ts';

type Piece = { key?: string; text?: string };

/**
 * The host's assembly of a file from pieces, as the back end does it: keyed texts are kept for
 * the next write of the same file, and only those the last write named.
 */
function installPieceAssembly(host: FakeHost, fs: ReturnType<typeof installMemoryFs>) {
  const kept = new Map<string, Map<string, string>>();
  const sent: Piece[][] = [];
  host.handle('fs.write_file_pieces', (args: Record<string, unknown>) => {
    const path = `${DATA_DIR}/${String(args.path)}`;
    const pieces = args.pieces as Piece[];
    sent.push(pieces);
    const before = kept.get(path) ?? new Map<string, string>();
    const now = new Map<string, string>();
    for (const { key, text } of pieces) if (key !== undefined && text !== undefined) now.set(key, text);
    let whole = '';
    for (const { key, text } of pieces) {
      if (text !== undefined) {
        whole += text;
        continue;
      }
      const known = now.get(key!) ?? before.get(key!);
      if (known === undefined) throw `invalid args \`pieces\` for command \`write_file_pieces\`: the piece ${key} is not kept; send its text`;
      now.set(key!, known);
      whole += known;
    }
    kept.set(path, now);
    fs.put(String(args.path), whole);
    return null;
  });
  return { sent, forget: () => kept.clear() };
}

/** What the library wrote before it wrote in pieces: the whole manifest object as two-space JSON. */
function formerManifestText(list: readonly Screenshot[]): string {
  const screenshots = list.map((s) => ({
    id: s.id,
    name: s.name,
    timestamp: s.timestamp,
    width: s.width,
    height: s.height,
    ...(s.captureMode !== undefined && { captureMode: s.captureMode }),
    ...(s.capturePlatform !== undefined && { capturePlatform: s.capturePlatform }),
    annotations: s.annotations ?? [],
    ...(s.thumbnailDataUrl?.startsWith('data:') && { thumbnailDataUrl: s.thumbnailDataUrl }),
    imageRelativePath: `library/images/${s.id}.png`,
  }));
  return JSON.stringify({ version: 1, screenshots }, null, 2);
}

const thumbnail = (seed: string) => `data:image/png;base64,${btoa(seed.repeat(40))}`;
const arrow = { id: 'a1', type: 'arrow', x: 1, y: 2, points: [0, 0, 30, 40], strokeColor: '#ef4444', strokeWidth: 3, fillColor: 'transparent', text: 'line\nbreak "quoted" é' };

describe('library manifest written in pieces', () => {
  const host = useFakeHost();
  let fs: ReturnType<typeof installMemoryFs>;
  beforeEach(() => {
    fs = installMemoryFs(host());
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  const path = (id: string) => `${DATA_DIR}/library/images/${id}.png`;
  const saved = (s: Screenshot): Screenshot => ({ ...s, originalFilePath: path(s.id) });

  it('writes exactly the former text at every step, sending only the entries that changed', async () => {
    const assembly = installPieceAssembly(host(), fs);
    const texts = (pieces: Piece[]) => pieces.filter((p) => p.key !== undefined && p.text !== undefined).length;
    const lib = createScreenshotLibrary();
    await lib.load();

    const older = [3, 2, 1].map((n) => saved(shot(`s${n}`, { timestamp: n, captureMode: 'region', capturePlatform: 'windows', thumbnailDataUrl: thumbnail(`t${n}`) })));
    const steps: { what: string; list: Screenshot[]; sentTexts: number }[] = [];
    steps.push({ what: 'three saved screenshots', list: older, sentTexts: 3 });
    const fresh = shot('s4', { timestamp: 4, captureMode: 'fullscreen' });
    steps.push({ what: 'a new capture on top', list: [fresh, ...older], sentTexts: 1 });
    steps.push({ what: 'its picture in the library: the same text', list: [saved(fresh), ...older], sentTexts: 0 });
    const thumbed = saved({ ...fresh, thumbnailDataUrl: thumbnail('t4') });
    steps.push({ what: 'its thumbnail', list: [thumbed, ...older], sentTexts: 1 });
    const edited = { ...older[1]!, annotations: [arrow] as unknown as Screenshot['annotations'] };
    steps.push({ what: 'an edit of an older one', list: [thumbed, older[0]!, edited, older[2]!], sentTexts: 1 });
    steps.push({ what: 'a thumbnail that is no data URL', list: [{ ...thumbed, thumbnailDataUrl: 'blob:x' }, older[0]!, edited, older[2]!], sentTexts: 1 });
    steps.push({ what: 'the newest removed', list: [older[0]!, edited, older[2]!], sentTexts: 0 });
    steps.push({ what: 'none left', list: [], sentTexts: 0 });

    for (const { what, list, sentTexts } of steps) {
      const writes = assembly.sent.length;
      await lib.write?.(list);
      expect(fs.text('library/manifest.json'), what).toBe(formerManifestText(list));
      const wrote = assembly.sent.slice(writes);
      expect(wrote.map(texts), what).toEqual(wrote.length === 0 ? [] : [sentTexts]);
    }
    // The step whose text did not change sent nothing at all.
    expect(assembly.sent).toHaveLength(steps.length - 1);
  });

  it('keeps the deleted list and the entry of a missing picture as before', async () => {
    installPieceAssembly(host(), fs);
    const lib = createScreenshotLibrary();
    await lib.load();
    const list = ['a', 'b', 'c'].map((id) => saved(shot(id, {}, false)));
    for (const id of ['a', 'b', 'c']) fs.put(`library/images/${id}.png`, 'png');
    await lib.write?.(list);
    // b's picture is gone from the folder: its entry stays, marked. c is deleted while its
    // picture is still there: the manifest records it.
    fs.files.delete(path('b'));
    await lib.deleteImage?.('c');
    await lib.write?.(list);
    const former = JSON.parse(formerManifestText([list[0]!, list[1]!])) as { screenshots: Record<string, unknown>[] };
    former.screenshots[1] = { ...former.screenshots[1], missingPicture: true };
    expect(fs.text('library/manifest.json')).toBe(JSON.stringify({ ...former, deleted: ['c'] }, null, 2));
  });

  it('writes the whole text where the host cannot assemble pieces, and when it has lost them', async () => {
    // A host without the assembly: every write is the whole text.
    const lib = createScreenshotLibrary();
    await lib.load();
    const list = [saved(shot('x', { thumbnailDataUrl: thumbnail('x') })), saved(shot('y'))];
    await lib.write?.(list);
    expect(fs.text('library/manifest.json')).toBe(formerManifestText(list));

    // A host that no longer keeps what the page sent before.
    const assembly = installPieceAssembly(host(), fs);
    const next = createScreenshotLibrary();
    await next.load();
    const grown = [saved(shot('z')), ...list];
    await next.write?.(grown);
    expect(assembly.sent).toHaveLength(1);
    expect(fs.text('library/manifest.json')).toBe(formerManifestText(grown));
    assembly.forget();
    const shrunk = grown.slice(1);
    await next.write?.(shrunk);
    expect(fs.text('library/manifest.json')).toBe(formerManifestText(shrunk));
  });
});
