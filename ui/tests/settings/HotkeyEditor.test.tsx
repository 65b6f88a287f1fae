import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { SettingsPanel } from '../../src/settings/SettingsPanel.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const settle = () => act(() => new Promise((done) => setTimeout(done)));
const editor = (title: string) => within(screen.getByRole('group', { name: title }));
const chips = (title: string) => editor(title).queryAllByRole('listitem').map((chip) => chip.textContent);
const message = (title: string) => editor(title).queryByRole('alert');
const startRecording = (title: string) => fireEvent.click(editor(title).getByRole('button', { name: 'Add shortcut' }));
const press = (key: string, mods: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(document.body, { key, ...mods });
const ctrlShiftX = () => press('X', { ctrlKey: true, shiftKey: true });

// The editors inside the panel, so conflicts are tested against the panel's unsaved copy.
describe('HotkeyEditor', () => {
  const host = useFakeHost();

  beforeEach(async () => {
    host().handle('get_settings', {});
    host().handle('app.version', '0.1.37');
    host().handle('set_global_shortcuts_paused', null);
    render(<SettingsPanel />);
    await settle();
    fireEvent.click(screen.getByRole('tab', { name: 'Hotkeys' }));
  });

  afterEach(cleanup);

  it('records a combination and appends it', () => {
    startRecording('Region Selection');
    expect(editor('Region Selection').getByRole('button', { name: 'Press keys…' })).toHaveProperty('disabled', true);
    expect(editor('Region Selection').getByText('Press a key combination now. Esc cancels.')).toBeDefined();
    press('Shift', { shiftKey: true });
    expect(editor('Region Selection').queryByRole('button', { name: 'Press keys…' })).not.toBeNull();
    ctrlShiftX();
    expect(chips('Region Selection')).toEqual(['Ctrl+Shift+A', 'Ctrl+Alt+A', 'Ctrl+Shift+X']);
    expect(editor('Region Selection').queryByRole('button', { name: 'Add shortcut' })).not.toBeNull();
    expect(message('Region Selection')).toBeNull();
  });

  it.each([
    ['Super', 'Super+S'],
    ['Hyper', 'Super+S'],
  ])('waits on %s, which the engine names without flagging it on the next key, and records it with that key', (key, chip) => {
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue('Linux x86_64');
    startRecording('Monitor Capture');
    press(key);
    expect(editor('Monitor Capture').getByRole('button', { name: 'Press keys…' })).toBeDefined();
    press('s');
    fireEvent.keyUp(document.body, { key });
    expect(chips('Monitor Capture')).toEqual(['Ctrl+Shift+M', chip]);
    // Released, it is not counted on the next recording.
    startRecording('Monitor Capture');
    press('F9');
    expect(chips('Monitor Capture')).toEqual(['Ctrl+Shift+M', chip, 'F9']);
    vi.restoreAllMocks();
  });

  it('waits on AltGr and stores the plus key as plus', () => {
    startRecording('Window Capture');
    press('AltGraph', { altKey: true, ctrlKey: true });
    expect(editor('Window Capture').getByRole('button', { name: 'Press keys…' })).toBeDefined();
    press('+', { ctrlKey: true, shiftKey: true });
    expect(chips('Window Capture')).toEqual(['Alt+PrtSc', 'Ctrl+Shift+W', 'Ctrl+Shift+Plus']);
  });

  it.each([
    ['another mode holds it', 'All Screens', 'Already used for Region Selection (Ctrl+Shift+X).'],
    ['its own mode holds it', 'Region Selection', 'That shortcut is already assigned to this capture mode.'],
  ])('refuses a combination that %s', (_name, title, text) => {
    startRecording('Region Selection');
    ctrlShiftX();
    const before = chips(title);
    startRecording(title);
    ctrlShiftX();
    expect(message(title)?.textContent).toBe(text);
    expect(chips(title)).toEqual(before);
    expect(editor(title).queryByRole('button', { name: 'Add shortcut' })).not.toBeNull();
  });

  it('takes the key press before the rest of the page, and Escape cancels', () => {
    const pageHandler = vi.fn();
    document.addEventListener('keydown', pageHandler);
    startRecording('Scrolling Capture');
    const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(pageHandler).not.toHaveBeenCalled();
    expect(chips('Scrolling Capture')).toEqual(['Ctrl+Shift+S']);
    expect(message('Scrolling Capture')).toBeNull();

    // Not recording any more: presses reach the page again.
    ctrlShiftX();
    expect(pageHandler).toHaveBeenCalledTimes(1);
    document.removeEventListener('keydown', pageHandler);
  });

  it('keeps at least one shortcut per mode', () => {
    fireEvent.click(editor('Monitor Capture').getByRole('button', { name: 'Remove Ctrl+Shift+M' }));
    expect(message('Monitor Capture')?.textContent).toBe('Each capture mode needs at least one shortcut.');
    expect(chips('Monitor Capture')).toEqual(['Ctrl+Shift+M']);

    fireEvent.click(editor('Window Capture').getByRole('button', { name: 'Remove Alt+PrtSc' }));
    expect(chips('Window Capture')).toEqual(['Ctrl+Shift+W']);
    fireEvent.click(editor('Window Capture').getByRole('button', { name: 'Remove Ctrl+Shift+W' }));
    expect(chips('Window Capture')).toEqual(['Ctrl+Shift+W']);
    expect(message('Window Capture')?.textContent).toBe('Each capture mode needs at least one shortcut.');
  });
});

describe('HotkeyEditor and the global shortcuts', () => {
  const host = useFakeHost();
  const pauses = () => host().calls.filter((c) => c.command === 'set_global_shortcuts_paused').map((c) => c.args.paused);
  const recording = (title: string) => editor(title).queryByRole('button', { name: 'Press keys…' }) !== null;

  beforeEach(async () => {
    host().handle('get_settings', {});
    host().handle('app.version', '0.1.37');
    host().handle('set_global_shortcuts_paused', null);
    render(<SettingsPanel />);
    await settle();
    fireEvent.click(screen.getByRole('tab', { name: 'Hotkeys' }));
  });

  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it.each<[string, () => void]>([
    ['a recorded combination', () => ctrlShiftX()],
    ['Escape', () => press('Escape')],
    ['a press on Save', () => fireEvent.pointerDown(screen.getByRole('button', { name: 'Save' }))],
    ['the window losing focus, as when it is closed to the tray', () => fireEvent.blur(window)],
    [
      'the page being hidden',
      () => {
        const hidden = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
        fireEvent(document, new Event('visibilitychange'));
        hidden.mockRestore();
      },
    ],
  ])('pauses them while recording and resumes them on %s', async (_way, leave) => {
    startRecording('Region Selection');
    expect(pauses()).toEqual([true]);
    act(leave);
    await settle();
    expect(recording('Region Selection')).toBe(false);
    expect(pauses()).toEqual([true, false]);
  });

  it('resumes them when the view goes while recording', () => {
    startRecording('Region Selection');
    cleanup();
    expect(pauses()).toEqual([true, false]);
  });

  it('renews the pause while recording and shares it between two editors', async () => {
    vi.useFakeTimers();
    startRecording('Region Selection');
    startRecording('All Screens');
    expect(pauses()).toEqual([true]);
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(pauses()).toEqual([true, true]);
    // Both take the press; the pause ends once, with the last of them.
    ctrlShiftX();
    expect([recording('Region Selection'), recording('All Screens')]).toEqual([false, false]);
    expect(pauses()).toEqual([true, true, false]);
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(pauses()).toEqual([true, true, false]);
  });
});

describe('HotkeyEditor with a stored duplicate', () => {
  const host = useFakeHost();
  afterEach(cleanup);

  it('removes only the binding at that position', async () => {
    host().handle('get_settings', { captureHotkeys: { monitor: ['f9', 'ctrl+f9', 'f9'] } });
    host().handle('app.version', '0.1.37');
    render(<SettingsPanel />);
    await settle();
    fireEvent.click(screen.getByRole('tab', { name: 'Hotkeys' }));
    fireEvent.click(editor('Monitor Capture').getAllByRole('button', { name: 'Remove F9' })[1] as HTMLElement);
    expect(chips('Monitor Capture')).toEqual(['F9', 'Ctrl+F9']);
  });
});
