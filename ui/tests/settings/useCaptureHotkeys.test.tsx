import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { setHostForTests } from '../../src/bridge/core.ts';
import { recordDiagnosticEvent } from '../../src/settings/diagnostics.ts';
import { defaultCaptureHotkeys } from '../../src/settings/hotkeys.ts';
import { useCaptureHotkeys } from '../../src/settings/useCaptureHotkeys.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const settle = () => act(() => new Promise((done) => setTimeout(done)));

afterEach(cleanup);

describe('useCaptureHotkeys', () => {
  const host = useFakeHost();

  it('loads on mount and again after each settings save', async () => {
    host().handle('get_settings', { captureHotkeys: { region: ['f8'] } });
    const { result } = renderHook(() => useCaptureHotkeys());
    await waitFor(() => expect(result.current.region).toEqual(['f8']));

    host().handle('get_settings', { hotkeyRegion: 'Ctrl+R' });
    act(() => void window.dispatchEvent(new Event('tarn-settings-saved')));
    await waitFor(() => expect(result.current.region).toEqual(['ctrl+r']));
    expect(host().calls.filter((c) => c.command === 'get_settings')).toHaveLength(2);
  });

  it('warns and keeps the defaults when the read fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host().handle('get_settings', () => {
      throw 'Failed to read settings: denied';
    });
    const { result } = renderHook(() => useCaptureHotkeys());
    await settle();
    expect(result.current).toEqual(defaultCaptureHotkeys());
    expect(warn).toHaveBeenCalledWith('Failed to load capture hotkeys:', 'Failed to read settings: denied');
    warn.mockRestore();
  });

  it('stops listening when unmounted', async () => {
    host().handle('get_settings', {});
    const { unmount } = renderHook(() => useCaptureHotkeys());
    await settle();
    unmount();
    window.dispatchEvent(new Event('tarn-settings-saved'));
    await settle();
    expect(host().calls.filter((c) => c.command === 'get_settings')).toHaveLength(1);
  });
});

describe('recordDiagnosticEvent', () => {
  const host = useFakeHost();

  it('sends the kind and swallows a failure', async () => {
    host().handle('record_diagnostic_event', () => {
      throw 'Command record_diagnostic_event not allowed by ACL';
    });
    recordDiagnosticEvent('capture_failed');
    await settle();
    expect(host().calls).toEqual([{ command: 'record_diagnostic_event', args: { event: 'capture_failed' } }]);
  });

  it('does nothing outside the host', () => {
    setHostForTests(null);
    expect(() => recordDiagnosticEvent('frontend_error')).not.toThrow();
  });
});
