import { describe, expect, it } from 'vitest';
import { getVersion } from '../../src/bridge/app.ts';
import { writeImage, writeText } from '../../src/bridge/clipboard.ts';
import { ask, message, save } from '../../src/bridge/dialog.ts';
import { exists, mkdir, readDir, remove, stat } from '../../src/bridge/fs.ts';
import { Image } from '../../src/bridge/image.ts';
import { appLocalDataDir, BaseDirectory, desktopDir, downloadDir, homeDir, join, pictureDir, tempDir } from '../../src/bridge/path.ts';
import { relaunch } from '../../src/bridge/process.ts';
import { getCurrentWindow } from '../../src/bridge/window.ts';
import { useFakeHost } from './useFakeHost.ts';

const win = getCurrentWindow();

// The wrappers against the command names and argument shapes the host serves.
describe('host commands', () => {
  const host = useFakeHost();

  it.each<[string, () => Promise<unknown>, string, object]>([
    ['show', win.show, 'window.show', {}],
    ['unminimize', win.unminimize, 'window.unminimize', {}],
    ['setFocus', win.setFocus, 'window.set_focus', {}],
    ['minimize', win.minimize, 'window.minimize', {}],
    ['toggleMaximize', win.toggleMaximize, 'window.toggle_maximize', {}],
    ['close', win.close, 'window.close', {}],
    ['startDragging', win.startDragging, 'window.start_dragging', {}],
    ['isVisible', win.isVisible, 'window.is_visible', {}],
    ['isMinimized', win.isMinimized, 'window.is_minimized', {}],
    ['isFocused', win.isFocused, 'window.is_focused', {}],
    ['isMaximized', win.isMaximized, 'window.is_maximized', {}],
    ['appLocalDataDir', appLocalDataDir, 'path.resolve_directory', { directory: 'AppLocalData' }],
    ['downloadDir', downloadDir, 'path.resolve_directory', { directory: 'Download' }],
    ['pictureDir', pictureDir, 'path.resolve_directory', { directory: 'Picture' }],
    ['desktopDir', desktopDir, 'path.resolve_directory', { directory: 'Desktop' }],
    ['tempDir', tempDir, 'path.resolve_directory', { directory: 'Temp' }],
    ['homeDir', homeDir, 'path.resolve_directory', { directory: 'Home' }],
    ['join', () => join('/home/me', 'Pictures', 'a.png'), 'path.join', { paths: ['/home/me', 'Pictures', 'a.png'] }],
    ['exists', () => exists('a.png', { baseDir: BaseDirectory.Picture }), 'fs.exists', { path: 'a.png', options: { baseDir: 'Picture' } }],
    ['mkdir', () => mkdir('/tmp/a/b', { recursive: true }), 'fs.mkdir', { path: '/tmp/a/b', options: { recursive: true } }],
    ['readDir', () => readDir('/tmp'), 'fs.read_dir', { path: '/tmp' }],
    ['stat', () => stat('/tmp/a.png'), 'fs.stat', { path: '/tmp/a.png' }],
    ['remove', () => remove('/tmp/a', { recursive: true }), 'fs.remove', { path: '/tmp/a', options: { recursive: true } }],
    [
      'save',
      () => save({ defaultPath: 'shot.png', filters: [{ name: 'PNG', extensions: ['png'] }] }),
      'dialog.save',
      { defaultPath: 'shot.png', filters: [{ name: 'PNG', extensions: ['png'] }] },
    ],
    ['ask', () => ask('Delete 3 shots?', { kind: 'warning', okLabel: 'Delete' }), 'dialog.ask', { message: 'Delete 3 shots?', kind: 'warning', okLabel: 'Delete' }],
    ['message', () => message('Saved', { title: 'Export' }), 'dialog.message', { message: 'Saved', title: 'Export' }],
    ['writeText', () => writeText('/tmp/a.png'), 'clipboard.write_text', { text: '/tmp/a.png' }],
    ['writeImage(bytes)', () => writeImage(new Uint8Array([1, 2])), 'clipboard.write_image', { bytes: new Uint8Array([1, 2]) }],
    ['getVersion', getVersion, 'app.version', {}],
    ['relaunch', relaunch, 'process.restart', {}],
  ])('%s', async (_name, run, command, args) => {
    host().handle(command, null);
    await run();
    expect(host().calls).toEqual([{ command, args }]);
  });

  it('an Image is passed by its resource id and freed once', async () => {
    host().handle('image.from_bytes', 42);
    host().handle('clipboard.write_image', null);
    host().handle('resources.close', null);

    const image = await Image.fromBytes(new Uint8Array([1, 2]));
    await writeImage(image);
    await image.close();
    await image.close();

    expect(host().calls).toEqual([
      { command: 'image.from_bytes', args: { bytes: new Uint8Array([1, 2]) } },
      { command: 'clipboard.write_image', args: { image: 42 } },
      { command: 'resources.close', args: { rid: 42 } },
    ]);
  });
});
