import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { OverlayRoot } from '../../src/overlay/OverlayRoot.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, countOf, scriptOverlayHost } from './overlayHarness.tsx';

const refuse = (error: string) => () => {
  throw error;
};

describe('OverlayRoot', () => {
  const host = useFakeHost();

  beforeEach(() => {
    vi.useFakeTimers();
    scriptOverlayHost(host());
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('shows the page at once when it loads during a session', async () => {
    render(<OverlayRoot />);
    await advance();
    expect(screen.getByTestId('overlay-scene')).toBeTruthy();
    expect(countOf(host(), 'overlay_window_ready')).toBe(1);
  });

  it('loaded between sessions, shows nothing and asks nothing more until a session is ready', async () => {
    host().handle('get_overlay_window_info', refuse('No overlay metadata available for overlay'));
    render(<OverlayRoot />);
    await advance(5000);
    expect(screen.queryByTestId('overlay-scene')).toBeNull();
    expect(host().calls.map((c) => c.command)).toEqual(['event.listen', 'get_overlay_window_info']);

    scriptOverlayHost(host());
    act(() => host().emitFromBackend('overlay-screenshot-ready', { sessionId: 7 }));
    await advance();
    expect(screen.getByTestId('overlay-scene')).toBeTruthy();
    expect(countOf(host(), 'overlay_window_ready')).toBe(1);
  });
});
