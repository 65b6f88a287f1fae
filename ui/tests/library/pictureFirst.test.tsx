import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import { useApp } from '../../src/shared/store/useApp.ts';
import { createScreenshotLibrary } from '../../src/library/screenshotLibrary.ts';
import { copyImageToClipboard } from '../../src/editor/clipboardImage.ts';
import { finishCapture } from '../../src/capture/finishCapture.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { DATA_DIR, installMemoryFs } from './memoryFs.ts';
import { PNG, shot } from './libraryShot.ts';

vi.mock('../../src/editor/clipboardImage.ts', async (original) => ({
  ...(await original<typeof import('../../src/editor/clipboardImage.ts')>()),
  copyImageToClipboard: vi.fn(() => Promise.resolve()),
}));

/** Host calls on a path that holds `pathPart` wait until released, as on a slow disk. */
function holdCalls(fs: ReturnType<typeof installMemoryFs>, host: ReturnType<ReturnType<typeof useFakeHost>>, command: string, pathPart: string) {
  const waiting: (() => void)[] = [];
  let holding = true;
  const store = command === 'fs.read_file' ? (args: Record<string, unknown>) => fs.files.get(`${DATA_DIR}/${String(args.path)}`)?.bytes : undefined;
  host.handle(command, async (args: Record<string, unknown>) => {
    if (holding && String(args.path).includes(pathPart)) await new Promise<void>((go) => waiting.push(go));
    if (store) return store(args);
    fs.files.set(`${DATA_DIR}/${String(args.path)}`, { bytes: args.data as Uint8Array, mtime: 0 });
    return null;
  });
  return () => {
    holding = false;
    for (const go of waiting.splice(0)) go();
  };
}

describe('a capture\'s picture reaches the library at once', () => {
  const host = useFakeHost();
  let fs: ReturnType<typeof installMemoryFs>;
  const saved = Array.from({ length: 200 }, (_, i) => `saved${i}`);
  const pictureOf = (id: string) => fs.files.get(`${DATA_DIR}/library/images/${id}.png`)?.bytes;

  beforeEach(() => {
    fs = installMemoryFs(host());
    for (const id of saved) fs.put(`library/images/${id}.png`, PNG);
    fs.put('library/manifest.json', JSON.stringify({ version: 1, screenshots: saved.map((id) => ({ id, name: id, timestamp: 1, width: 4, height: 3, annotations: [] })) }));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  const render = () => {
    const library = createScreenshotLibrary({ decodeSize: () => Promise.resolve({ width: 4, height: 3 }) });
    const wrapper = ({ children }: { children: ReactNode }) => <AppProvider library={library}>{children}</AppProvider>;
    return renderHook(() => useApp(), { wrapper }).result;
  };

  it('while the saved library is still being read', async () => {
    const releaseRead = holdCalls(fs, host(), 'fs.read_file', 'manifest.json');
    const app = render();
    act(() => app.current.addScreenshot(shot('fresh')));
    await waitFor(() => expect(pictureOf('fresh')).toEqual(PNG));
    expect(app.current.libraryLoaded).toBe(false);

    releaseRead();
    await waitFor(() => expect(app.current.libraryLoaded).toBe(true));
    await waitFor(() => expect(fs.text('library/manifest.json')).toContain('"fresh"'));
  });

  it('while a manifest write of a large library is under way', async () => {
    const app = render();
    await waitFor(() => expect(app.current.libraryLoaded).toBe(true));
    const releaseManifest = holdCalls(fs, host(), 'fs.write_file', 'manifest.json');
    act(() => app.current.addScreenshot(shot('first')));
    await waitFor(() => expect(host().calls.some((c) => c.command === 'fs.write_file' && c.args.path === 'library/manifest.json')).toBe(true));

    act(() => app.current.addScreenshot(shot('second')));
    await waitFor(() => expect(pictureOf('second')).toEqual(PNG));
    // The picture went to disk without a look at any other entry of the library.
    const lookups = host().calls.filter((c) => c.command === 'fs.exists' || c.command === 'path.join' || c.command === 'fs.stat');
    expect(lookups.length).toBeLessThan(5);

    releaseManifest();
    await waitFor(() => expect(fs.text('library/manifest.json')).toContain('"second"'));
  });

  it('before the capture is in the store, while its clipboard copy still runs', async () => {
    const app = render();
    await waitFor(() => expect(app.current.libraryLoaded).toBe(true));
    let copied!: () => void;
    vi.mocked(copyImageToClipboard).mockReturnValueOnce(new Promise<void>((done) => (copied = done)));
    const finished = finishCapture(shot('early'), 'region', PNG, {}, app.current.addScreenshot);
    await waitFor(() => expect(pictureOf('early')).toEqual(PNG));
    expect(app.current.screenshots.some((s) => s.id === 'early')).toBe(false);

    // Once it is added, it is shown from its library copy and the manifest names it.
    await act(async () => {
      copied();
      await finished;
    });
    const path = `${DATA_DIR}/library/images/early.png`;
    await waitFor(() => expect(app.current.screenshots[0]).toMatchObject({ id: 'early', originalFilePath: path }));
    await waitFor(() => expect(fs.text('library/manifest.json')).toContain('"early"'));
    expect(host().calls.filter((c) => c.command === 'fs.write_file' && c.args.path === 'library/images/early.png')).toHaveLength(1);
  });
});
