import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { TitleBar } from '../../src/app/titleBar/TitleBar.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const settle = () => act(() => new Promise((done) => setTimeout(done)));

afterEach(cleanup);

describe('TitleBar', () => {
  const host = useFakeHost();
  const lastCommand = () => host().calls.at(-1)?.command;

  async function renderWith(settings: unknown, tray: unknown = { shown: true }) {
    host().handle('get_settings', settings instanceof Error ? () => Promise.reject(settings.message) : settings);
    host().handle('get_tray_status', tray);
    for (const command of ['window.minimize', 'window.toggle_maximize', 'window.start_dragging', 'close_main_window_to_background', 'quit_app']) {
      host().handle(command, null);
    }
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    render(<TitleBar />);
    await settle();
    info.mockRestore();
  }

  it.each<[string, unknown, string, string, unknown?]>([
    ['no settings file', {}, 'Close window to tray', 'close_main_window_to_background'],
    ['no tray showing the icon, where closing minimizes', {}, 'Close window to the taskbar', 'close_main_window_to_background', { shown: false }],
    ['no tray status', {}, 'Close window to tray', 'close_main_window_to_background', null],
    ['no tray, minimize-to-tray off', { minimizeToTray: false }, 'Quit TarnScreenshot', 'quit_app', { shown: false }],
    ['minimize-to-tray off', { minimizeToTray: false }, 'Quit TarnScreenshot', 'quit_app'],
    ['minimize-to-tray null', { minimizeToTray: null }, 'Close window to tray', 'close_main_window_to_background'],
    ['a failed read', new Error('Failed to read settings'), 'Close window to tray', 'close_main_window_to_background'],
    ['a null answer', null, 'Close window to tray', 'close_main_window_to_background'],
  ])('close button with %s', async (_name, settings, label, command, tray) => {
    await renderWith(settings, tray);
    fireEvent.click(screen.getByRole('button', { name: label }));
    await settle();
    expect(lastCommand()).toBe(command);
  });

  it('takes the saved setting after a settings save', async () => {
    await renderWith({ minimizeToTray: false });
    expect(screen.getByRole('button', { name: 'Quit TarnScreenshot' })).toBeDefined();
    host().handle('get_settings', { minimizeToTray: true });
    window.dispatchEvent(new Event('tarn-settings-saved'));
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Close window to tray' }));
    await settle();
    expect(lastCommand()).toBe('close_main_window_to_background');
    expect(host().calls.filter((c) => c.command === 'get_settings')).toHaveLength(2);
  });

  it.each([
    ['Minimize window', 'window.minimize'],
    ['Toggle window size', 'window.toggle_maximize'],
  ])('%s acts on its own window', async (name, command) => {
    await renderWith({});
    fireEvent.click(screen.getByRole('button', { name }));
    await settle();
    expect(lastCommand()).toBe(command);
  });

  it.each<[string, () => Element, number, string | undefined]>([
    ['the bar free space moves the window', () => screen.getByRole('banner'), 1, 'window.start_dragging'],
    ['"Tarn" moves the window', () => screen.getByText('Tarn'), 1, 'window.start_dragging'],
    ['a double click toggles the size', () => screen.getByRole('banner'), 2, 'window.toggle_maximize'],
    ['the logo is no handle', () => screen.getByRole('img', { name: 'TarnScreenshot' }), 1, undefined],
    ['"Screenshot" is no handle', () => screen.getByText('Screenshot'), 1, undefined],
    ['a button is no handle', () => screen.getByRole('button', { name: 'Minimize window' }), 2, undefined],
  ])('drag region: %s', async (_name, target, detail, command) => {
    await renderWith({});
    const before = host().calls.length;
    fireEvent.mouseDown(target(), { button: 0, detail });
    await settle();
    expect(host().calls.slice(before).map((c) => c.command)).toEqual(command ? [command] : []);
  });

  it('ignores a press of another button', async () => {
    await renderWith({});
    const before = host().calls.length;
    fireEvent.mouseDown(screen.getByRole('banner'), { button: 2, detail: 1 });
    await settle();
    expect(host().calls.length).toBe(before);
  });
});
