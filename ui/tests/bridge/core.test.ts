import { afterEach, describe, expect, it } from 'vitest';
import { currentLabel, invoke, isHostAvailable, setHostForTests } from '../../src/bridge/core.ts';
import { createFakeHost, type FakeHandler } from '../../src/bridge/fake.ts';
import { getVersion } from '../../src/bridge/app.ts';
import { getCurrentWindow } from '../../src/bridge/window.ts';
import { useFakeHost } from './useFakeHost.ts';

describe('invoke', () => {
  const host = useFakeHost();

  it('sends the args and resolves with the reply', async () => {
    host().handle('capture_screen', (args: Record<string, unknown>) => ({ id: 7, echoed: args }));
    const args = { display: 1, region: null };

    await expect(invoke('capture_screen', args)).resolves.toEqual({ id: 7, echoed: args });
    expect(host().calls).toEqual([{ command: 'capture_screen', args }]);
  });

  it.each<[string, FakeHandler | undefined, string]>([
    ['a thrown error', () => { throw 'Disk full: /home/me/Pictures'; }, 'Disk full: /home/me/Pictures'],
    ['a rejected reply', () => Promise.reject('No display named "HDMI-2"'), 'No display named "HDMI-2"'],
    ['an unknown command', undefined, 'Command capture_screen not found'],
  ])('rejects with the back end text of %s, unwrapped', async (_case, handler, text) => {
    if (handler) host().handle('capture_screen', handler);
    await expect(invoke('capture_screen')).rejects.toBe(text);
  });
});

describe('host discovery', () => {
  afterEach(() => {
    setHostForTests(null);
    delete window.__TARN__;
  });

  it.each([
    { name: 'nothing injected', injected: undefined, label: 'main' },
    { name: 'only a label injected', injected: { label: 'overlay' }, label: 'overlay' },
  ])('without a host ($name) rejects and names the window', async ({ injected, label }) => {
    if (injected) window.__TARN__ = injected;

    expect(isHostAvailable()).toBe(false);
    expect(currentLabel()).toBe(label);
    await expect(invoke('get_settings')).rejects.toBe('The native host is not available');
  });

  it('uses the host the page was given at document start', async () => {
    const injected = createFakeHost({ label: 'editor' });
    injected.handle('app.version', '1.4.0');
    window.__TARN__ = injected;

    expect(isHostAvailable()).toBe(true);
    expect(getCurrentWindow().label).toBe('editor');
    await expect(getVersion()).resolves.toBe('1.4.0');
  });

  it('prefers a host swapped in by a test, until it is cleared', () => {
    window.__TARN__ = createFakeHost({ label: 'editor' });
    setHostForTests(createFakeHost({ label: 'settings' }));
    expect(currentLabel()).toBe('settings');

    setHostForTests(null);
    expect(currentLabel()).toBe('editor');
  });
});
