import { describe, expect, it } from 'vitest';
import { check, type DownloadEvent } from '../../src/bridge/updater.ts';
import { useFakeHost } from './useFakeHost.ts';

const metadata = { rid: 7, version: '0.1.38', currentVersion: '0.1.37', date: '2025-01-01', body: 'Fixes' };

describe('updater bridge', () => {
  const host = useFakeHost();

  it('answers null when the feed offers nothing', async () => {
    host().handle('updater.check', null);
    expect(await check({ timeout: 20000 })).toBeNull();
    expect(host().calls).toEqual([{ command: 'updater.check', args: { timeout: 20000 } }]);
  });

  it('passes on the progress of its own download only, and stops listening afterwards', async () => {
    host().handle('updater.check', metadata);
    host().handle('updater.download_and_install', () => {
      const emit = (payload: object) => host().emitFromBackend('updater://progress', payload);
      emit({ rid: 7, event: 'Started', data: { contentLength: 300 } });
      emit({ rid: 8, event: 'Progress', data: { chunkLength: 999 } });
      emit({ rid: 7, event: 'Progress', data: { chunkLength: 100 } });
      emit({ rid: 7, event: 'Finished', data: null });
      return null;
    });
    const update = await check({ timeout: 20000 });
    expect(update).toMatchObject({ version: '0.1.38', currentVersion: '0.1.37', date: '2025-01-01', body: 'Fixes' });

    const events: DownloadEvent[] = [];
    await update?.downloadAndInstall((event) => events.push(event));
    expect(events).toEqual([
      { event: 'Started', data: { contentLength: 300 } },
      { event: 'Progress', data: { chunkLength: 100 } },
      { event: 'Finished' },
    ]);
    expect(host().calls.slice(1).map((c) => [c.command, c.args])).toEqual([
      ['event.listen', { event: 'updater://progress' }],
      ['updater.download_and_install', { rid: 7, onEvent: 'updater://progress' }],
      ['event.unlisten', { event: 'updater://progress' }],
    ]);
  });

  it('stops listening when the download fails, and frees the handle once', async () => {
    host().handle('updater.check', metadata);
    host().handle('updater.download_and_install', () => Promise.reject('signature mismatch'));
    host().handle('resources.close', null);
    const update = await check();
    await expect(update?.downloadAndInstall()).rejects.toBe('signature mismatch');
    await update?.close();
    await update?.close();
    expect(host().calls.map((c) => c.command).slice(-3)).toEqual(['updater.download_and_install', 'event.unlisten', 'resources.close']);
  });
});
