import { describe, expect, it } from 'vitest';
import { emit, listen, once, type UnlistenFn } from '../../src/bridge/event.ts';
import type { HostEvent } from '../../src/bridge/core.ts';
import { useFakeHost } from './useFakeHost.ts';

// Lets a fire-and-forget reply settle, so an unhandled rejection would surface in this test.
const settle = () => new Promise((done) => setTimeout(done));

describe('listen', () => {
  const host = useFakeHost();

  it('registers only after the host agreed, and only for the named event', async () => {
    const seen: HostEvent<string>[] = [];
    host().handle('event.listen', () => {
      host().emitFromBackend('capture-done', 'before the check finished');
      return null;
    });

    await listen<string>('capture-done', (e) => seen.push(e));
    host().emitFromBackend('capture-failed', 'other event');
    host().emitFromBackend('capture-done', '/tmp/shot.png');

    expect(seen).toEqual([{ event: 'capture-done', payload: '/tmp/shot.png' }]);
    expect(host().calls).toEqual([{ command: 'event.listen', args: { event: 'capture-done' } }]);
  });

  it('rejects with the permission error and registers nothing', async () => {
    const seen: unknown[] = [];
    host().handle('event.listen', () => {
      throw 'Command event.listen not allowed by ACL';
    });

    await expect(listen('capture-done', (e) => seen.push(e))).rejects.toBe('Command event.listen not allowed by ACL');
    host().emitFromBackend('capture-done', '/tmp/shot.png');

    expect(seen).toEqual([]);
    expect(host().calls.map((c) => c.command)).toEqual(['event.listen']);
  });
});

describe('unlisten', () => {
  const host = useFakeHost();

  it('stops only its own handler and tells the host once', async () => {
    const first: unknown[] = [];
    const second: unknown[] = [];
    const stop = await listen('settings-changed', (e) => first.push(e.payload));
    await listen('settings-changed', (e) => second.push(e.payload));

    stop();
    stop();
    host().emitFromBackend('settings-changed', 'dark');

    expect(first).toEqual([]);
    expect(second).toEqual(['dark']);
    expect(host().calls.filter((c) => c.command === 'event.unlisten')).toEqual([
      { command: 'event.unlisten', args: { event: 'settings-changed' } },
    ]);
  });

  it('ignores a failing event.unlisten', async () => {
    host().handle('event.unlisten', () => {
      throw 'Window "editor" is closing';
    });
    const stop: UnlistenFn = await listen('settings-changed', () => undefined);

    expect(stop).not.toThrow();
    await settle();
  });

  it('once runs the handler for the first event and then unlistens', async () => {
    const seen: unknown[] = [];
    await once('capture-done', (e) => seen.push(e.payload));

    host().emitFromBackend('capture-done', 1);
    host().emitFromBackend('capture-done', 2);

    expect(seen).toEqual([1]);
    expect(host().calls.map((c) => c.command)).toEqual(['event.listen', 'event.unlisten']);
  });
});

describe('emit', () => {
  const host = useFakeHost();

  it('reaches listeners in the sending page too', async () => {
    const seen: HostEvent<{ theme: string }>[] = [];
    await listen<{ theme: string }>('settings-changed', (e) => seen.push(e));

    await emit('settings-changed', { theme: 'dark' });

    expect(seen).toEqual([{ event: 'settings-changed', payload: { theme: 'dark' } }]);
    expect(host().calls.at(-1)).toEqual({
      command: 'event.emit',
      args: { event: 'settings-changed', payload: { theme: 'dark' } },
    });
  });
});
