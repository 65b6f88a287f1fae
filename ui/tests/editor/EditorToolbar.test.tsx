import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { Screenshot } from '../../src/shared/screenshot.ts';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { AppContextValue } from '../../src/shared/store/appContext.ts';
import { useApp } from '../../src/shared/store/useApp.ts';
import { EditorToolbar } from '../../src/editor/EditorToolbar.tsx';
import { copyActiveScreenshot, deleteActiveScreenshot, downloadActiveScreenshot, saveActiveScreenshot, type ScreenshotActionDeps } from '../../src/editor/screenshotActions.ts';
import { forgetRenderedCopy, rememberRenderedCopy } from '../../src/editor/renderedCopy.ts';
import type { ExportStage } from '../../src/editor/stageExport.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { scriptCaptureHost } from '../capture/flowHarness.tsx';
import { renderedBy } from './renderedCanvas.ts';

const shot = (extra: Partial<Screenshot> = {}): Screenshot => ({
  id: 's1',
  name: 'Shot',
  dataUrl: 'data:image/png;base64,AAEC',
  timestamp: 1,
  width: 100,
  height: 50,
  annotations: [],
  ...extra,
});

function stage(surface = true): { current: ExportStage } {
  return {
    current: {
      find: (selector) => (selector === '.capture-surface' && surface ? [{ getClientRect: () => ({ x: 0, y: 0, width: 100, height: 50 }), visible: () => true }] : []),
      toCanvas: renderedBy(() => 'data:image/png;base64,BAUG'),
    },
  };
}

const rect = { id: 'r', type: 'rectangle', x: 0, y: 0, width: 5, height: 5 };

describe('screenshot actions', () => {
  const host = useFakeHost();
  let log: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    scriptCaptureHost(host());
    log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  const deps = (extra: Partial<ScreenshotActionDeps> = {}): ScreenshotActionDeps => ({
    activeScreenshot: shot(),
    annotations: [],
    stageRef: stage(),
    showMessage: vi.fn(),
    showWritten: vi.fn(),
    ask: vi.fn(async () => true),
    deleteScreenshot: vi.fn(),
    ...extra,
  });
  const copiedBytes = () => Array.from(host().calls.find((c) => c.command === 'image.from_bytes')?.args.bytes as Uint8Array);

  it.each<[string, Partial<ScreenshotActionDeps>, number[] | null, string | null]>([
    ['an unannotated screenshot goes as its own bytes, also without a stage', { stageRef: null, activeScreenshot: shot({ originalBytes: new Uint8Array([7, 7]) }) }, [7, 7], null],
    ['an annotated one as the rendering', { annotations: [rect] }, [4, 5, 6], null],
    ['annotations without a stage cannot be copied', { annotations: [rect], stageRef: null }, null, 'No screenshot to copy'],
    ['nothing to copy from', { stageRef: null, activeScreenshot: shot({ dataUrl: '' }) }, null, 'No screenshot to copy'],
    ['a picture not shown yet fails with a message', { annotations: [rect], stageRef: stage(false) }, null, 'Failed to copy screenshot: Screenshot image is not ready yet.'],
  ])('Copy: %s', async (_name, extra, bytes, message) => {
    const d = deps(extra);
    await copyActiveScreenshot(d);
    if (bytes) expect(copiedBytes()).toEqual(bytes);
    else expect(host().calls.some((c) => c.command === 'image.from_bytes')).toBe(false);
    if (message) expect(d.showMessage).toHaveBeenCalledWith(message);
    else expect(log).toHaveBeenCalledWith('Screenshot copied to clipboard');
  });

  it('Copy offers the picture the last edit already rendered for exactly these annotations, without drawing it again', async () => {
    const drawn = [rect];
    rememberRenderedCopy('s1', drawn, new Uint8Array([9, 8, 7]));
    const renders = stage();
    const toCanvas = vi.spyOn(renders.current, 'toCanvas');
    await copyActiveScreenshot(deps({ annotations: drawn, stageRef: renders }));
    expect(copiedBytes()).toEqual([9, 8, 7]);
    expect(toCanvas).not.toHaveBeenCalled();

    // An edit since (a new list, however alike) or another screenshot: rendered afresh.
    for (const extra of [{ annotations: [{ ...rect }] }, { annotations: drawn, activeScreenshot: shot({ id: 's2' }) }]) {
      await copyActiveScreenshot(deps({ ...extra, stageRef: renders }));
      const writes = host().calls.filter((c) => c.command === 'image.from_bytes');
      expect(Array.from(writes[writes.length - 1]?.args.bytes as Uint8Array)).toEqual([4, 5, 6]);
    }
    expect(toCanvas).toHaveBeenCalledTimes(2);
    forgetRenderedCopy();
  });

  it('Save and Download without a stage say so', async () => {
    const d = deps({ stageRef: null });
    await saveActiveScreenshot(d);
    await downloadActiveScreenshot(d);
    expect(d.showMessage).toHaveBeenNthCalledWith(1, 'No screenshot to save');
    expect(d.showMessage).toHaveBeenNthCalledWith(2, 'No screenshot to download');
  });

  it('Save tells where the file went; cancelled it shows and logs nothing; a plain-text failure ends the message', async () => {
    host().handle('path.resolve_directory', '/d');
    host().handle('path.join', ({ paths }: Record<string, unknown>) => (paths as string[]).join('/'));
    host().handle('dialog.save', null);
    const d = deps({ annotations: [rect] });
    await saveActiveScreenshot(d);
    expect(d.showMessage).not.toHaveBeenCalled();
    expect(d.showWritten).not.toHaveBeenCalled();
    expect(log).not.toHaveBeenCalled();
    // Saved: told where, as a Download is; a name without the extension gets it.
    host().handle('dialog.save', '/d/picked');
    host().handle('fs.exists', false);
    host().handle('fs.write_file', null);
    await saveActiveScreenshot(d);
    expect(d.showWritten).toHaveBeenCalledWith('/d/picked.png', 'save');
    host().handle('dialog.save', '/d/x.png');
    host().handle('fs.write_file', () => {
      throw 'read-only file system';
    });
    await saveActiveScreenshot(d);
    expect(d.showMessage).toHaveBeenCalledWith('Failed to save screenshot: read-only file system');
    expect(error).toHaveBeenCalledWith('Failed to save file:', 'read-only file system');
  });

  it('Download tells where the file went, and only a failure shows a message', async () => {
    host().handle('path.resolve_directory', '/home/u/Downloads');
    host().handle('path.join', ({ paths }: Record<string, unknown>) => (paths as string[]).join('/'));
    host().handle('fs.mkdir', null);
    host().handle('fs.exists', false);
    host().handle('fs.write_file', null);
    const d = deps({ annotations: [rect] });
    await downloadActiveScreenshot(d);
    expect(d.showWritten).toHaveBeenCalledWith(expect.stringMatching(/^\/home\/u\/Downloads\/tarnscreenshot_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png$/), 'download');
    expect(d.showMessage).not.toHaveBeenCalled();

    host().handle('fs.write_file', () => {
      throw 'failed to write file at path: /home/u/Downloads/x.png with error: No space left on device';
    });
    const failing = deps({ annotations: [rect] });
    await downloadActiveScreenshot(failing);
    expect(failing.showWritten).not.toHaveBeenCalled();
    expect(failing.showMessage).toHaveBeenCalledWith(expect.stringMatching(/^Failed to download screenshot: Could not write .*: No space left on device$/));
  });

  it('Delete asks first and removes only on yes', async () => {
    const no = deps({ ask: vi.fn(async () => false) });
    await deleteActiveScreenshot(no);
    expect(no.ask).toHaveBeenCalledWith('Delete screenshot "Shot"?', { title: 'Confirm Delete', kind: 'warning' });
    expect(no.deleteScreenshot).not.toHaveBeenCalled();
    const yes = deps();
    await deleteActiveScreenshot(yes);
    expect(yes.deleteScreenshot).toHaveBeenCalledWith('s1');
  });
});

describe('EditorToolbar', () => {
  const host = useFakeHost();
  let store: AppContextValue | undefined;
  beforeEach(() => scriptCaptureHost(host()));
  afterEach(cleanup);

  function renderToolbar() {
    function Probe() {
      store = useApp();
      return null;
    }
    render(
      <AppProvider>
        <Probe />
        <EditorToolbar />
      </AppProvider>,
    );
  }
  const button = (name: string | RegExp) => screen.getByRole('button', { name });

  it.each([
    ['Hand (H)', null, null],
    ['Text (T)', 'Color', 'Type size'],
    ['Text Box (X)', 'Color', 'Type size'],
    ['Speech Bubble (S)', 'Color', 'Stroke settings'],
    ['Arrow (A)', 'Color', 'Stroke settings'],
  ])('%s shows its style controls', (tool, colour, style) => {
    renderToolbar();
    fireEvent.click(button(tool));
    expect(screen.queryByTitle('Color') !== null).toBe(colour !== null);
    expect(screen.queryByTitle('Stroke settings') !== null).toBe(style === 'Stroke settings');
    expect(screen.queryByTitle('Type size') !== null).toBe(style === 'Type size');
  });

  it('sets width and line style for the next annotation, and closes its popover as told', () => {
    renderToolbar();
    fireEvent.click(screen.getByTitle('Stroke settings'));
    fireEvent.click(button('8px'));
    expect(store?.strokeWidth).toBe(8);
    expect(screen.queryByText('Line Style')).toBeTruthy();
    fireEvent.click(button(/Dashed/));
    expect(store?.lineStyle).toBe('dashed');
    expect(screen.queryByText('Line Style')).toBeNull();
  });

  it('keeps one popover open at a time; Escape closes it and goes on to other listeners', () => {
    renderToolbar();
    fireEvent.click(button('More tools'));
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Stroke settings'));
    expect(screen.queryByRole('menu')).toBeNull();
    const other = vi.fn();
    window.addEventListener('keydown', other);
    fireEvent.keyDown(button('Undo (Ctrl+Z)'), { key: 'Escape' });
    window.removeEventListener('keydown', other);
    expect(screen.queryByText('Weight')).toBeNull();
    expect(other).toHaveBeenCalled();
  });

  it('shows the step tool in the More tools button once picked', () => {
    renderToolbar();
    fireEvent.click(button('More tools'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Step # (N)' }));
    expect(store?.activeTool).toBe('step');
    expect(button('Step # tools').getAttribute('title')).toBe('Step # tools');
  });

  it('disables the screenshot actions while none is active; Undo and Redo follow the history', () => {
    renderToolbar();
    for (const name of ['Copy to clipboard (Ctrl+C)', 'Save (Ctrl+S)', 'Download', 'Delete']) {
      expect((button(name) as HTMLButtonElement).disabled).toBe(true);
    }
    act(() => store?.addScreenshot(shot()));
    act(() => store?.addAnnotation(rect));
    expect((button('Undo (Ctrl+Z)') as HTMLButtonElement).disabled).toBe(false);
    expect((button('Redo (Ctrl+Shift+Z)') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(button('Undo (Ctrl+Z)'));
    expect(store?.annotations).toEqual([]);
  });
});
