import { useLayoutEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { WindowSelector } from '../../src/capture/windowSelector/WindowSelector.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const settle = () => act(() => new Promise((done) => setTimeout(done)));
const win = (id: number, title = `App ${id}`) => ({ id, title, x: id, y: 2 * id, width: 640, height: 480 });

interface PendingCapture {
  id: number;
  resolve(): void;
}

describe('WindowSelector', () => {
  const host = useFakeHost();
  let pending: PendingCapture[];
  let running: number;
  let mostRunning: number;
  let urls: number;
  let revoked: string[];

  beforeEach(() => {
    pending = [];
    running = 0;
    mostRunning = 0;
    urls = 0;
    revoked = [];
    URL.createObjectURL = vi.fn(() => `blob:tarn/preview-${++urls}`);
    URL.revokeObjectURL = vi.fn((url: string) => void revoked.push(url));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host().handle('capture_window', ({ windowId }: Record<string, unknown>) => {
      running++;
      mostRunning = Math.max(mostRunning, running);
      return new Promise((resolve) =>
        pending.push({
          id: Number(windowId),
          resolve: () => {
            running--;
            resolve({ data: new Uint8Array([1, 2]), width: 320, height: 200 });
          },
        }),
      );
    });
  });

  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
    delete (URL as { createObjectURL?: unknown }).createObjectURL;
    delete (URL as { revokeObjectURL?: unknown }).revokeObjectURL;
  });

  const finishAll = async () => {
    while (pending.length > 0) {
      for (const capture of pending.splice(0)) capture.resolve();
      await settle();
    }
  };
  const cards = () => document.querySelectorAll('.window-selector-card');

  it('previews the first 36 windows, three at a time, and lists the rest', async () => {
    host().handle('get_windows', [win(100, 'Tarn Screenshot'), win(101, '   '), ...Array.from({ length: 40 }, (_, i) => win(i + 1))]);
    render(<WindowSelector isOpen onClose={vi.fn()} onSelect={vi.fn()} />);
    await settle();
    expect(cards()).toHaveLength(40);
    expect(screen.getByText('40 available windows · loading 36 previews')).toBeDefined();
    expect(screen.getAllByText('Capturing preview...')).toHaveLength(36);

    await finishAll();
    expect(mostRunning).toBe(3);
    expect(host().calls.filter((c) => c.command === 'capture_window')).toHaveLength(36);
    expect(screen.getAllByRole('img')).toHaveLength(36);
    expect(screen.getAllByText('Preview not loaded')).toHaveLength(4);
    expect(screen.getByText('40 available windows')).toBeDefined();
    expect(screen.getByText('Previewing the first 36 windows')).toBeDefined();
  });

  it('shows the list loading from the first frame it is open in, closed before or opened at once', async () => {
    host().handle('get_windows', () => new Promise(() => undefined));
    // What each commit put on the screen, read before the effects that follow it run.
    const frames: string[] = [];
    function Frames({ isOpen }: { isOpen: boolean }) {
      useLayoutEffect(() => void frames.push(document.body.textContent ?? ''));
      return <WindowSelector isOpen={isOpen} onClose={vi.fn()} onSelect={vi.fn()} />;
    }
    const view = render(<Frames isOpen={false} />);
    frames.length = 0;
    view.rerender(<Frames isOpen />);
    view.unmount();
    render(<Frames isOpen />);
    expect(frames.length).toBeGreaterThan(1);
    for (const frame of frames) {
      expect(frame).toContain('Finding open windows...');
      expect(frame).not.toContain('available window');
      expect(frame).not.toContain('No capturable windows found');
    }
    await settle();
  });

  it('drops the previews of an earlier list after a refresh, and after closing and opening again', async () => {
    host().handle('get_windows', [win(1), win(2)]);
    const props = { onClose: vi.fn(), onSelect: vi.fn() };
    const { rerender } = render(<WindowSelector isOpen {...props} />);
    await settle();
    const firstRun = pending.splice(0);
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await settle();
    for (const capture of firstRun) capture.resolve();
    await settle();
    expect(revoked).toEqual(['blob:tarn/preview-1', 'blob:tarn/preview-2']);
    expect(screen.queryAllByRole('img')).toHaveLength(0);

    rerender(<WindowSelector isOpen={false} {...props} />);
    rerender(<WindowSelector isOpen {...props} />);
    await settle();
    await finishAll();
    // Only the last opening's two previews are shown; the refresh's own were released on close.
    expect(screen.getAllByRole('img').map((img) => img.getAttribute('src'))).toEqual(['blob:tarn/preview-5', 'blob:tarn/preview-6']);
  });

  it('asks for a minimised window to be restored instead of showing the error', async () => {
    host().handle('get_windows', [win(7, 'Editor'), win(8, 'Mail')]);
    host().handle('capture_window', ({ windowId }: Record<string, unknown>) => {
      throw windowId === 7 ? 'Failed to capture window: Window 7 is minimized' : 'Failed to capture window: BadMatch';
    });
    render(<WindowSelector isOpen onClose={vi.fn()} onSelect={vi.fn()} />);
    await settle();
    await settle();
    expect(screen.getAllByText(/Restore this window to capture it|Preview unavailable/).map((e) => e.textContent)).toEqual([
      'Restore this window to capture it',
      'Preview unavailable',
    ]);
  });

  it('shows a failed preview, counts one window in the singular and hands a pick over', async () => {
    host().handle('get_windows', [win(7, '  Editor  ')]);
    host().handle('capture_window', () => {
      throw 'Window not capturable';
    });
    const onSelect = vi.fn();
    const onClose = vi.fn();
    render(<WindowSelector isOpen onClose={onClose} onSelect={onSelect} />);
    await settle();
    await settle();
    expect(screen.getByText('Preview unavailable')).toBeDefined();
    expect(screen.getByText('1 available window')).toBeDefined();
    expect(screen.getByText('1 window ready')).toBeDefined();
    expect(document.querySelector('[title="  Editor  "]')?.textContent).toBe('Editor');

    fireEvent.click(cards()[0] as Element);
    expect(onSelect).toHaveBeenCalledWith(7);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('offers a retry when the list cannot be read', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host().handle('get_windows', () => {
      throw 'Failed to list windows: no display';
    });
    render(<WindowSelector isOpen onClose={vi.fn()} onSelect={vi.fn()} />);
    await settle();
    expect(error).toHaveBeenCalledWith('Failed to load windows:', 'Failed to list windows: no display');
    expect(screen.getByText('No capturable windows found')).toBeDefined();
    host().handle('get_windows', [win(1)]);
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await settle();
    expect(cards()).toHaveLength(1);
  });
});
