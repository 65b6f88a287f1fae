import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setHostForTests } from '../../src/bridge/core.ts';
import { UpdateBanner } from '../../src/updater/UpdateBanner.tsx';
import { InstallRefused } from '../../src/updater/updateController.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const HOUR = 3_600_000;
const KEY = 'tarn-screenshot-updater-pending-restart';
const update = { rid: 7, version: '0.1.38', currentVersion: '0.1.37', date: '2025-01-01', body: '' };
const step = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const strip = () => screen.queryByRole('status')?.textContent ?? null;
const focusWindow = () => act(() => void window.dispatchEvent(new Event('focus')));
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null') as unknown;

function deferred<T = unknown>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (error: unknown) => void = () => undefined;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

describe('UpdateBanner', () => {
  const host = useFakeHost();
  const calls = (command: string) => host().calls.filter((c) => c.command === command);
  const spies: Array<ReturnType<typeof vi.spyOn>> = [];
  const progress = (event: string, data: object = {}) =>
    host().emitFromBackend('updater://progress', { rid: update.rid, event, data });

  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    for (const method of ['warn', 'error'] as const) spies.push(vi.spyOn(console, method).mockImplementation(() => undefined));
    for (const [command, reply] of [
      ['get_app_info', { platform: 'linux', version: '0.1.37' }],
      ['app.version', '0.1.37'],
      ['updater.check', null],
      ['record_diagnostic_event', null],
      ['resources.close', null],
      ['process.restart', null],
    ] as const) {
      host().handle(command, reply);
    }
  });

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    for (const spy of spies.splice(0)) spy.mockRestore();
  });

  async function mount(props: { beforeInstall?: () => Promise<void> } = {}) {
    const view = render(<UpdateBanner {...props} />);
    await step(0);
    return view;
  }

  it.each([
    ['linux', 'Save your work first. Installing will restart the app.'],
    ['windows', 'Save your work first. Installing will close the app and launch the Windows installer.'],
  ])('on %s checks 1.5 s after mount and offers the update', async (platform, note) => {
    host().handle('get_app_info', { platform });
    host().handle('updater.check', update);
    await mount();
    await step(1499);
    expect(calls('updater.check')).toEqual([]);
    await step(1);
    expect(calls('updater.check').map((c) => c.args)).toEqual([{ timeout: 20000 }]);
    expect(strip()).toBe(`TarnScreenshot 0.1.38 is ready to install${note}Install update`);
  });

  it('checks automatically at most once per four hours', async () => {
    await mount();
    await step(1500);
    expect(strip()).toBeNull();
    await focusWindow();
    // The repeating timer's first run finds the first check less than four hours old.
    await step(4 * HOUR - 1500);
    expect(calls('updater.check')).toHaveLength(1);
    await step(1500);
    await focusWindow();
    await step(0);
    expect(calls('updater.check')).toHaveLength(2);
  });

  it('a manual check shows its progress and result until dismissed', async () => {
    const answer = deferred();
    host().handle('updater.check', () => answer.promise);
    await mount();
    host().emitFromBackend('check-for-updates', null);
    await step(0);
    expect(strip()).toBe('Checking for updates…');
    // A second request meets the running check and is dropped.
    host().emitFromBackend('check-for-updates', null);
    answer.resolve(null);
    await step(0);
    expect(strip()).toBe('TarnScreenshot is up to date.Dismiss');
    expect(calls('updater.check')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(strip()).toBeNull();
  });

  it('fails quietly when automatic, visibly when asked, and counts each failure', async () => {
    host().handle('updater.check', () => Promise.reject('error sending request'));
    await mount();
    await step(1500);
    expect(strip()).toBeNull();
    host().emitFromBackend('check-for-updates', null);
    await step(0);
    expect(strip()).toBe('Could not check for updates. Try again when you’re online.Check again');
    expect(spies[0]).toHaveBeenCalledWith('[updater] update check failed', 'error sending request');

    host().handle('updater.check', update);
    fireEvent.click(screen.getByRole('button', { name: 'Check again' }));
    await step(0);
    expect(strip()).toContain('TarnScreenshot 0.1.38 is ready to install');
    expect(calls('record_diagnostic_event').map((c) => c.args)).toEqual([{ event: 'update_failed' }, { event: 'update_failed' }]);
  });

  it('flushes first, then installs with progress, and restarts into the new version', async () => {
    const order: string[] = [];
    const finish = deferred();
    host().handle('updater.check', update);
    host().handle('updater.download_and_install', async () => {
      order.push('download');
      progress('Started', { contentLength: 200 });
      progress('Progress', { chunkLength: 50 });
      await finish.promise;
      progress('Progress', { chunkLength: 250 });
      progress('Finished');
      return null;
    });
    await mount({ beforeInstall: async () => void order.push('flush') });
    await step(1500);
    fireEvent.click(screen.getByRole('button', { name: 'Install update' }));
    await step(0);

    expect(order).toEqual(['flush', 'download']);
    expect(strip()).toBe('Installing TarnScreenshot 0.1.38 · 25%');
    expect(stored()).toEqual({ sourceVersion: '0.1.37', targetVersion: '0.1.38', restartReady: false });
    finish.resolve(null);
    await step(0);
    expect(strip()).toBe('Installing TarnScreenshot 0.1.38 · 100%');
    expect(stored()).toEqual({ sourceVersion: '0.1.37', targetVersion: '0.1.38', restartReady: true });
    expect(calls('process.restart')).toHaveLength(1);
  });

  it('shows no percentage without a size, and offers the update again when the install fails', async () => {
    const fail = deferred();
    host().handle('updater.check', update);
    host().handle('updater.download_and_install', async () => {
      progress('Started');
      progress('Progress', { chunkLength: 4096 });
      await fail.promise;
    });
    await mount();
    await step(1500);
    fireEvent.click(screen.getByRole('button', { name: 'Install update' }));
    await step(0);
    expect(strip()).toBe('Installing TarnScreenshot 0.1.38…');

    fail.reject('signature verification failed');
    await step(0);
    expect(strip()).toContain('The update could not be installed. Please try again.');
    expect(screen.getByRole('button', { name: 'Install update' })).toBeDefined();
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(calls('record_diagnostic_event').map((c) => c.args)).toEqual([{ event: 'update_failed' }]);
    expect(spies[1]).toHaveBeenCalledWith('[updater] update installation failed', 'signature verification failed');
    expect(calls('process.restart')).toEqual([]);
  });

  it('does not install when the library cannot be written first', async () => {
    host().handle('updater.check', update);
    await mount({ beforeInstall: () => Promise.reject(new Error('disk full')) });
    await step(1500);
    fireEvent.click(screen.getByRole('button', { name: 'Install update' }));
    await step(0);
    expect(calls('updater.download_and_install')).toEqual([]);
    expect(strip()).toContain('The update could not be installed. Please try again.');
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('says why when an install is refused to keep unsaved work, and counts no failed update', async () => {
    host().handle('updater.check', update);
    const why = 'The update was not installed, so your captures are not lost: they could not be saved to the library (disk full).';
    await mount({ beforeInstall: () => Promise.reject(new InstallRefused(why)) });
    await step(1500);
    fireEvent.click(screen.getByRole('button', { name: 'Install update' }));
    await step(0);
    expect(calls('updater.download_and_install')).toEqual([]);
    expect(strip()).toContain(why);
    expect(strip()).not.toContain('Please try again');
    expect(calls('record_diagnostic_event')).toEqual([]);
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('reports the finished update at the next start and keeps saying so', async () => {
    localStorage.setItem(KEY, JSON.stringify({ sourceVersion: '0.1.36', targetVersion: '0.1.37', restartReady: false }));
    await mount();
    await step(1500);
    expect(strip()).toBe('TarnScreenshot was updated successfully. Version 0.1.37 is now installed.Dismiss');
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(calls('updater.check')).toEqual([]);

    // A later automatic check that finds nothing leaves the message in place.
    await step(4 * HOUR);
    await focusWindow();
    await step(0);
    expect(calls('updater.check')).toHaveLength(1);
    expect(strip()).toContain('updated successfully');
  });

  it.each([
    ['an install that never took effect', { sourceVersion: '0.1.35', targetVersion: '0.1.36', restartReady: false }],
    ['a record with equal versions', { sourceVersion: '0.1.37', targetVersion: '0.1.37', restartReady: false }],
    ['a record without a restart flag', { sourceVersion: '0.1.36', targetVersion: '0.1.37' }],
  ])('checks the feed and drops %s', async (_name, record) => {
    localStorage.setItem(KEY, JSON.stringify(record));
    await mount();
    await step(1500);
    expect(calls('updater.check')).toHaveLength(1);
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(strip()).toBeNull();
  });

  it('does nothing outside the host', async () => {
    setHostForTests(null);
    await mount();
    await step(1500);
    await focusWindow();
    expect(strip()).toBeNull();
    expect(host().calls).toEqual([]);
  });

  it('frees each replaced update, the last one when unmounted, and then stops checking', async () => {
    let rid = 0;
    host().handle('updater.check', () => ({ ...update, rid: ++rid }));
    const view = await mount();
    await step(1500);
    host().emitFromBackend('check-for-updates', null);
    await step(0);
    expect(calls('resources.close').map((c) => c.args)).toEqual([{ rid: 1 }]);
    view.unmount();
    await step(0);
    expect(calls('resources.close').map((c) => c.args)).toEqual([{ rid: 1 }, { rid: 2 }]);
    expect(calls('event.unlisten').map((c) => c.args)).toEqual([{ event: 'check-for-updates' }]);
    await step(8 * HOUR);
    await focusWindow();
    expect(calls('updater.check')).toHaveLength(2);
  });
});
