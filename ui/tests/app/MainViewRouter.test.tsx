import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import type { LibraryViewProps } from '../../src/library/LibraryView.tsx';
import type { Annotation } from '../../src/shared/annotation/types.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { renderMainRouter } from './renderMainRouter.tsx';

// The library view is tested on its own; this stand-in exposes what the router hands it.
let libraryProps: LibraryViewProps | undefined;
vi.mock('../../src/library/LibraryView.tsx', () => ({
  LibraryView: (props: LibraryViewProps) => {
    libraryProps = props;
    return <section aria-label="Library" />;
  },
}));
// The workspace's own capture flow is tested on its own; here only the router may answer captures.
vi.mock('../../src/workspace/WorkspaceView.tsx', () => ({
  WorkspaceView: () => <section aria-label="Workspace" />,
}));

const settle = () => act(() => new Promise((done) => setTimeout(done)));
const PNG = [137, 80, 78, 71];
const commands = (host: ReturnType<ReturnType<typeof useFakeHost>>) => host.calls.map((c) => c.command);
const openView = async (name: 'Library' | 'Settings') => {
  fireEvent.click(screen.getByRole('button', { name }));
  await settle();
};
const isWorkspaceShown = () => !screen.getByRole('region', { name: 'Workspace', hidden: true }).parentElement?.classList.contains('hidden');

describe('MainViewRouter', () => {
  const host = useFakeHost();
  let errors: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    libraryProps = undefined;
    URL.createObjectURL = vi.fn(() => 'blob:tarn/capture');
    errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    for (const [command, reply] of [
      ['get_settings', {}],
      ['take_initial_capture_mode', null],
      ['main_page_listening', null],
      ['window.show', null],
      ['window.unminimize', null],
      ['window.set_focus', null],
      ['start_region_selection', null],
      ['record_diagnostic_event', null],
    ] as const) {
      host().handle(command, reply);
    }
  });

  afterEach(() => {
    cleanup();
    errors.mockRestore();
    delete (URL as { createObjectURL?: unknown }).createObjectURL;
  });

  it('leaves hotkeys to the capture flow while the workspace is shown', async () => {
    renderMainRouter();
    await settle();
    host().emitFromBackend('shortcut-triggered', 'fullscreen');
    await settle();
    expect(commands(host())).not.toContain('capture_screen');
    expect(commands(host())).not.toContain('event.listen');
  });

  it('tells the back end it hears captures once subscribed outside the workspace', async () => {
    renderMainRouter();
    await openView('Library');
    const steps = host().calls.map((c) => (c.command === 'event.listen' ? `listen ${String(c.args.event)}` : c.command));
    const reported = steps.lastIndexOf('main_page_listening');
    expect(reported).toBeGreaterThan(steps.lastIndexOf('listen shortcut-triggered'));
    expect(reported).toBeGreaterThan(steps.lastIndexOf('listen native-screenshot-captured'));
  });

  it('starts the first launch request from the library and shows its result', async () => {
    host().handle('take_initial_capture_mode', 'region');
    const { store } = renderMainRouter();
    await openView('Library');
    expect(store().captureMode).toBe('region');
    expect(commands(host())).toContain('start_region_selection');

    host().emitFromBackend('native-screenshot-captured', { path: '/run/user/1000/tarn-screenshot-captures/a.png', width: 640, height: 480 });
    await settle();
    expect(store().activeScreenshot).toMatchObject({
      dataUrl: 'asset://localhost/%2Frun%2Fuser%2F1000%2Ftarn-screenshot-captures%2Fa.png',
      originalFilePath: '/run/user/1000/tarn-screenshot-captures/a.png',
      width: 640,
      height: 480,
    });
    expect(isWorkspaceShown()).toBe(true);
    expect(commands(host()).filter((c) => c.startsWith('window.'))).toEqual(['window.show', 'window.unminimize', 'window.set_focus']);
  });

  it('captures a full screen at once, without the capture delay, and takes it in like the workspace', async () => {
    host().handle('get_settings', { captureDelay: 3 });
    host().handle('capture_screen', { data: PNG, width: 1920, height: 1080 });
    const { store } = renderMainRouter();
    await openView('Library');
    host().emitFromBackend('shortcut-triggered', 'fullscreen');
    await settle();

    expect(host().calls.find((c) => c.command === 'capture_screen')?.args).toEqual({ mode: 'fullscreen', copyToCb: true, restoreWindow: true });
    const added = store().activeScreenshot;
    expect(added).toMatchObject({ dataUrl: 'blob:tarn/capture', width: 1920, height: 1080, annotations: [] });
    expect(Array.from(added?.originalBytes ?? [])).toEqual(PNG);
    // One intake for every view: the record and the clipboard copy are those of the workspace's.
    expect(added).toMatchObject({ captureMode: 'fullscreen', capturePlatform: 'windows' });
    expect(commands(host())).toContain('clipboard.write_image');
    expect(commands(host())).not.toContain('auto_save_image');
    expect(isWorkspaceShown()).toBe(true);
  });

  it('keeps a quick-editor hand-off in the background, with its annotations', async () => {
    const arrow: Annotation = { id: 'a1', type: 'arrow', x: 10, y: 10, points: [10, 10, 50, 50] };
    const { store } = renderMainRouter();
    await openView('Library');
    host().emitFromBackend('native-screenshot-captured', {
      data: 'data:image/png;base64,iVBORw==',
      width: 200,
      height: 100,
      annotations: [arrow],
      annotationCoordinateSpace: 'image-local',
      skipInitialClipboardCopy: true,
      suppressMainWindowRestore: true,
    });
    await settle();

    expect(store().activeScreenshot?.annotations).toEqual([arrow]);
    expect(store().annotations).toEqual([arrow]);
    expect(screen.getByRole('region', { name: 'Library' })).toBeDefined();
    expect(commands(host())).not.toContain('window.show');
  });

  it('saves a capture taken outside the workspace automatically, like any other', async () => {
    host().handle('get_settings', { autoSave: true, savePath: '/shots' });
    host().handle('auto_save_image', '/shots/tarnscreenshot.png');
    renderMainRouter();
    await openView('Settings');
    host().emitFromBackend('native-screenshot-captured', { data: new Uint8Array(PNG), width: 4, height: 3 });
    await settle();
    const args = host().calls.find((c) => c.command === 'auto_save_image')?.args;
    expect(args).toMatchObject({ sourcePath: null, dir: '/shots', format: 'png', quality: 100 });
    expect(Array.from(args?.bytes as Uint8Array)).toEqual(PNG);
    // One that the back end saved itself is not saved a second time.
    host().emitFromBackend('native-screenshot-captured', { data: new Uint8Array(PNG), width: 4, height: 3, autoSavedPath: '/shots/b.png' });
    await settle();
    expect(host().calls.filter((c) => c.command === 'auto_save_image')).toHaveLength(1);
  });

  it('hands the window hotkey to the workspace, which opens the picker next frame, keeping the settings behind it', async () => {
    const opened = vi.fn();
    window.addEventListener('tarn-open-window-selector', opened);
    const { store } = renderMainRouter();
    await openView('Settings');
    fireEvent.click(screen.getByRole('switch', { name: 'Open at login' }));
    host().emitFromBackend('shortcut-triggered', 'window');
    await settle();
    await act(() => new Promise((done) => requestAnimationFrame(() => done(undefined))));

    expect(store().captureMode).toBe('window');
    expect(screen.getByRole('region', { name: 'Settings' }).parentElement?.classList.contains('hidden')).toBe(true);
    expect(isWorkspaceShown()).toBe(true);
    expect(opened).toHaveBeenCalledTimes(1);
    // Out of the tray with it, as the picker shows in the main window.
    expect(commands(host()).filter((c) => c.startsWith('window.'))).toEqual(['window.show', 'window.unminimize', 'window.set_focus']);
    window.removeEventListener('tarn-open-window-selector', opened);

    await openView('Settings');
    expect(screen.getByRole('switch', { name: 'Open at login' }).getAttribute('aria-checked')).toBe('false');
  });

  it('counts a failed shortcut capture and shows no message', async () => {
    host().handle('capture_screen', () => {
      throw 'Failed to capture screen: no display';
    });
    renderMainRouter();
    await openView('Library');
    host().emitFromBackend('shortcut-triggered', 'monitor');
    await settle();
    expect(host().calls.find((c) => c.command === 'record_diagnostic_event')?.args).toEqual({ event: 'capture_failed' });
    expect(errors).toHaveBeenCalledWith('Failed to handle monitor shortcut outside workspace:', 'Failed to capture screen: no display');
    expect(commands(host())).not.toContain('dialog.message');
  });

  it.each([
    ['no size', { path: '/tmp/a.png', width: 0, height: 10 }, 'Capture returned invalid dimensions:', 'Capture failed: invalid image dimensions.'],
    ['no data', { width: 10, height: 10 }, 'Capture returned no image payload:', 'Capture failed: missing image data.'],
    ['data that is no base64', { data: 'data:image/png;base64,@@@', width: 10, height: 10 }, 'Capture returned invalid/empty bytes:', 'Capture failed: received empty image data.'],
    ['empty data', { data: [], width: 10, height: 10 }, 'Capture returned invalid/empty bytes:', 'Capture failed: received empty image data.'],
  ])('drops a result with %s, as the workspace does', async (_name, payload, message, box) => {
    const { store } = renderMainRouter();
    await openView('Library');
    host().emitFromBackend('native-screenshot-captured', payload);
    await settle();
    expect(errors).toHaveBeenCalledWith(message, payload);
    expect(host().calls.find((c) => c.command === 'dialog.message')?.args).toEqual({ kind: 'error', message: box });
    expect(store().screenshots).toEqual([]);
    expect(screen.getByRole('region', { name: 'Library' })).toBeDefined();
  });

  it('refuses data that is no picture with a message, adding nothing', async () => {
    const { store } = renderMainRouter();
    await openView('Library');
    const payload = { data: [0, 1, 2], width: 10, height: 10 };
    host().emitFromBackend('native-screenshot-captured', payload);
    await settle();
    expect(errors).toHaveBeenCalledWith('Capture returned data that is not a picture:', payload);
    expect(host().calls.find((c) => c.command === 'dialog.message')?.args).toEqual({ kind: 'error', message: 'Capture failed: the image data is not a picture.' });
    expect(store().screenshots).toEqual([]);
    expect(commands(host())).not.toContain('auto_save_image');
  });

  it('takes a finished scrolling capture from the page event and copies it, as the workspace does', async () => {
    host().handle('fs.read_file', () => new Uint8Array(PNG));
    const { store } = renderMainRouter();
    await openView('Settings');
    const detail = { id: 'scroll-1', name: 'Scroll Editor - 10:00', dataUrl: 'asset://localhost/x', timestamp: 5, width: 800, height: 5000, captureMode: 'scrolling', originalFilePath: '/tmp/scroll.png' };
    act(() => void window.dispatchEvent(new CustomEvent('screenshot-captured', { detail: { ...detail, width: 0 } })));
    expect(store().screenshots).toEqual([]);
    act(() => void window.dispatchEvent(new CustomEvent('screenshot-captured', { detail })));
    expect(isWorkspaceShown()).toBe(true);
    await settle();
    expect(store().activeScreenshot).toMatchObject(detail);
    expect(host().calls.find((c) => c.command === 'fs.read_file')?.args).toMatchObject({ path: '/tmp/scroll.png' });
    expect(commands(host())).toContain('clipboard.write_image');
  });

  it('keeps the unsaved settings through a capture that shows the workspace, until the user leaves them', async () => {
    host().handle('get_settings', { launchAtStartup: true });
    host().handle('capture_screen', { data: PNG, width: 10, height: 10 });
    renderMainRouter();
    const loginSwitch = () => screen.getByRole('switch', { name: 'Open at login' });
    await openView('Settings');
    fireEvent.click(screen.getByRole('tab', { name: 'Capture' }));
    fireEvent.click(screen.getByRole('tab', { name: 'General' }));
    fireEvent.click(loginSwitch());

    host().emitFromBackend('shortcut-triggered', 'fullscreen');
    await settle();
    expect(isWorkspaceShown()).toBe(true);
    expect(screen.queryByRole('switch', { name: 'Open at login' })).toBeNull();
    // Through another view and back, as a user finds it.
    await openView('Library');
    await openView('Settings');
    expect(loginSwitch().getAttribute('aria-checked')).toBe('false');
    expect(commands(host())).not.toContain('save_settings');

    // Left by hand, the copy goes: the panel opens on the stored settings again.
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    await openView('Settings');
    expect(loginSwitch().getAttribute('aria-checked')).toBe('true');
  });

  it('ends a shortcut recording when a capture puts the settings behind the workspace', async () => {
    host().handle('set_global_shortcuts_paused', null);
    host().handle('capture_screen', { data: PNG, width: 10, height: 10 });
    renderMainRouter();
    await openView('Settings');
    fireEvent.click(screen.getByRole('tab', { name: 'Hotkeys' }));
    fireEvent.click(screen.getAllByRole('button', { name: 'Add shortcut' })[0]!);
    await settle();
    const pauses = () => host().calls.filter((c) => c.command === 'set_global_shortcuts_paused').map((c) => c.args.paused);
    expect(pauses()).toEqual([true]);

    host().emitFromBackend('shortcut-triggered', 'fullscreen');
    await settle();
    expect(isWorkspaceShown()).toBe(true);
    expect(pauses()).toEqual([true, false]);
    // A key now is the workspace's, not a recorded shortcut.
    const press = new KeyboardEvent('keydown', { key: 'a', ctrlKey: true, bubbles: true, cancelable: true });
    window.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(false);
  });

  it('opens a screenshot from the library, or none for an unknown id', async () => {
    const { store } = renderMainRouter();
    act(() => store().addScreenshot({ id: 'known', name: 'n', dataUrl: 'blob:k', timestamp: 1, width: 4, height: 3 }));
    await openView('Library');
    act(() => libraryProps?.onOpenScreenshot('missing'));
    expect(store().activeScreenshot).toBeNull();
    expect(isWorkspaceShown()).toBe(true);

    await openView('Library');
    act(() => libraryProps?.onOpenScreenshot('known'));
    expect(store().activeScreenshot?.id).toBe('known');
  });

  it('removes a subscription whose registration completes after the view changed', async () => {
    let grant: (value: null) => void = () => undefined;
    host().handle('event.listen', () => new Promise<null>((done) => (grant = done)));
    renderMainRouter();
    await openView('Library');
    fireEvent.click(screen.getByRole('button', { name: 'Region' }));
    grant(null);
    await settle();
    host().handle('capture_screen', { data: PNG, width: 10, height: 10 });
    host().emitFromBackend('shortcut-triggered', 'fullscreen');
    await settle();
    expect(commands(host())).not.toContain('capture_screen');
    expect(commands(host())).toContain('event.unlisten');
  });
});
