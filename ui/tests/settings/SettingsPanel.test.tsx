import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { defaultAppSettings } from '../../src/settings/appSettings.ts';
import { SettingsPanel } from '../../src/settings/SettingsPanel.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const settle = () => act(() => new Promise((done) => setTimeout(done)));
const save = () => screen.getByRole('button', { name: /^Sav/ });
const banner = () => screen.queryByText(/^(Settings saved|Failed to)/);
const openTab = (name: string) => fireEvent.click(screen.getByRole('tab', { name }));
const switchOf = (name: string) => screen.getByRole('switch', { name });
/** How the hotkey registration line reads: a success (a green mark, no red), an error (red), or neither. */
const registrationLook = (text: string) => {
  const line = screen.getByText(text).closest('p') as HTMLElement;
  const red = /\btext-(accent|error)\b/.test(line.className);
  const mark = line.querySelector('svg.text-success') !== null;
  if (red) return mark ? 'mixed' : 'error';
  return mark ? 'success' : 'plain';
};

describe('SettingsPanel', () => {
  const host = useFakeHost();
  const calls = (command: string) => host().calls.filter((c) => c.command === command);
  const consoleSpies: Array<ReturnType<typeof vi.spyOn>> = [];
  let savedEvents: number;
  const countSaved = () => void savedEvents++;

  beforeEach(() => {
    savedEvents = 0;
    window.addEventListener('tarn-settings-saved', countSaved);
    for (const method of ['error', 'warn'] as const) consoleSpies.push(vi.spyOn(console, method).mockImplementation(() => undefined));
    for (const [command, reply] of [
      ['get_settings', {}],
      ['app.version', '0.1.37'],
      ['save_settings', null],
      ['register_global_shortcuts', 'Active global shortcuts: 8'],
      ['record_diagnostic_event', null],
      ['clipboard.write_text', null],
      ['get_global_shortcut_failures', []],
      ['get_tray_status', { shown: true }],
    ] as const) {
      host().handle(command, reply);
    }
  });

  afterEach(() => {
    cleanup();
    window.removeEventListener('tarn-settings-saved', countSaved);
    for (const spy of consoleSpies.splice(0)) spy.mockRestore();
    vi.useRealTimers();
  });

  async function renderPanel(props: { onClose?: () => void } = {}) {
    render(<SettingsPanel {...props} />);
    await settle();
  }

  it('shows the defaults without a settings file', async () => {
    await renderPanel();
    expect(switchOf('Open at login').getAttribute('aria-checked')).toBe('true');
    expect(switchOf('Minimize to system tray').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText('v0.1.37')).toBeDefined();

    openTab('Capture');
    const location = screen.getByRole('textbox', { name: 'Save location' }) as HTMLInputElement;
    expect([location.value, location.placeholder]).toEqual(['', 'Choose a folder…']);
    expect(switchOf('Auto-save screenshots').getAttribute('aria-checked')).toBe('false');
    expect(screen.getByRole('button', { name: 'PNG' }).getAttribute('aria-pressed')).toBe('true');
    const quality = screen.getByRole('slider', { name: 'Image quality' }) as HTMLInputElement;
    expect([quality.value, quality.disabled]).toEqual(['100', true]);
    expect(screen.getByText('Quality only applies to JPG and WebP.')).toBeDefined();
    expect(screen.getByText('0s')).toBeDefined();
    expect(switchOf('Element detection').getAttribute('aria-checked')).toBe('false');

    openTab('Hotkeys');
    const allScreens = screen.getByRole('group', { name: 'All Screens' });
    expect(within(allScreens).getAllByRole('listitem').map((chip) => chip.textContent)).toEqual(['PrtSc', 'Ctrl+Shift+F']);
  });

  it('names the product with its space, and element detection after the platform it runs on', async () => {
    await renderPanel();
    expect(screen.getByRole('heading', { name: 'About Tarn Screenshot' })).toBeDefined();
    openTab('Capture');
    expect(screen.queryByRole('switch', { name: 'Windows element detection' })).toBeNull();
    cleanup();
    const platform = vi.spyOn(navigator, 'platform', 'get').mockReturnValue('Win32');
    await renderPanel();
    openTab('Capture');
    expect(switchOf('Windows element detection')).toBeDefined();
    platform.mockRestore();
  });

  it('offers Back only when it can close', async () => {
    const onClose = vi.fn();
    await renderPanel({ onClose });
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    cleanup();
    await renderPanel();
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
  });

  it('keeps Save disabled until the stored settings have arrived', async () => {
    let answer: (settings: unknown) => void = () => undefined;
    host().handle('get_settings', () => new Promise((done) => (answer = done)));
    await renderPanel();
    expect((save() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(save());
    await settle();
    expect(calls('save_settings')).toEqual([]);

    answer({ minimizeToTray: false });
    await settle();
    expect((save() as HTMLButtonElement).disabled).toBe(false);
    expect(switchOf('Minimize to system tray').getAttribute('aria-checked')).toBe('false');
  });

  it('never saves the defaults over a file it could not read', async () => {
    host().handle('get_settings', () => Promise.reject('Failed to parse settings: EOF'));
    await renderPanel();
    expect((save() as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Failed to load settings. Saving is turned off so your settings file is not overwritten.')).toBeDefined();
    fireEvent.click(switchOf('Open at login'));
    fireEvent.click(save());
    await settle();
    expect(calls('save_settings')).toEqual([]);
  });

  it('names the values of the wrong type, keeps their defaults, and saving replaces them', async () => {
    host().handle('get_settings', { minimizeToTray: 'no', imageQuality: '80', launchAtStartup: false });
    await renderPanel();
    expect(screen.getByRole('alert').textContent).toBe(
      'Some settings in your settings file have values of the wrong type, so their defaults are used: minimizeToTray, imageQuality. Saving replaces them.',
    );
    expect(switchOf('Minimize to system tray').getAttribute('aria-checked')).toBe('true');
    expect(switchOf('Open at login').getAttribute('aria-checked')).toBe('false');
    expect(screen.queryByRole('button', { name: 'Reset to defaults' })).toBeNull();
    fireEvent.click(save());
    await settle();
    expect(calls('save_settings').map((c) => c.args)).toEqual([{ settings: { ...defaultAppSettings(), launchAtStartup: false } }]);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('resets a damaged file to the defaults, keeping it under another name and saying where', async () => {
    host().handle('get_settings', () => Promise.reject('Failed to parse settings: EOF'));
    host().handle('set_aside_damaged_settings', '/home/me/.config/Tarn Screenshot/settings.damaged-2026-12-15-234506.json');
    await renderPanel();
    fireEvent.click(switchOf('Open at login'));
    fireEvent.click(screen.getByRole('button', { name: 'Reset to defaults' }));
    await settle();

    const order = host().calls.map((c) => c.command).filter((c) => ['set_aside_damaged_settings', 'save_settings', 'register_global_shortcuts'].includes(c));
    expect(order).toEqual(['set_aside_damaged_settings', 'save_settings', 'register_global_shortcuts']);
    expect(calls('save_settings').map((c) => c.args)).toEqual([{ settings: defaultAppSettings() }]);
    expect(savedEvents).toBe(1);
    expect(banner()).toBeNull();
    expect(
      screen.getByText(
        'Settings reset to defaults. The damaged file was kept as /home/me/.config/Tarn Screenshot/settings.damaged-2026-12-15-234506.json',
      ),
    ).toBeDefined();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(switchOf('Open at login').getAttribute('aria-checked')).toBe('true');
    expect((save() as HTMLButtonElement).disabled).toBe(false);
  });

  it('saves nothing when the damaged file cannot be set aside', async () => {
    host().handle('get_settings', () => Promise.reject('Failed to read settings: Permission denied'));
    host().handle('set_aside_damaged_settings', () => Promise.reject('Failed to set the damaged settings file aside: Permission denied'));
    await renderPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Reset to defaults' }));
    await settle();
    expect(calls('save_settings')).toEqual([]);
    expect(
      screen.getByText('The damaged settings file could not be set aside, so nothing was changed: Failed to set the damaged settings file aside: Permission denied'),
    ).toBeDefined();
    expect((save() as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Reset to defaults' })).toBeDefined();
  });

  it('marks each shortcut that could not be registered beside it, in plain words', async () => {
    const held = { mode: 'fullscreen', shortcut: 'printscreen', reason: 'in_use', error: 'Key combination printscreen is already grabbed by another application' };
    host().handle('get_global_shortcut_failures', [held, { mode: 'window', shortcut: 'ctrl+foo', reason: 'invalid', error: "Invalid shortcut 'ctrl+foo': unknown key 'foo'" }]);
    host().handle('get_settings', { captureHotkeys: { window: ['ctrl+foo', 'ctrl+shift+w'] } });
    await renderPanel();
    openTab('Hotkeys');
    // Before any Save: the back end's latest pass is what counts.
    const allScreens = within(screen.getByRole('group', { name: 'All Screens' }));
    const failed = (group: typeof allScreens) => group.getAllByRole('listitem').filter((chip) => chip.dataset.failed).map((chip) => chip.textContent);
    expect(failed(allScreens)).toEqual(['PrtSc']);
    expect(
      allScreens.getByText(
        "PrtSc does not work: another program or your desktop already uses it. Choose another combination, or free this one in your desktop's keyboard settings.",
      ),
    ).toBeDefined();
    const windowCapture = within(screen.getByRole('group', { name: 'Window Capture' }));
    expect(failed(windowCapture)).toEqual(['Ctrl+foo']);
    expect(windowCapture.getByText('Ctrl+foo does not work: it is not a key combination that can be registered. Remove it and record another.')).toBeDefined();

    const summary = `Active global shortcuts: ctrl+shift+f (fullscreen). Failed: fullscreen (printscreen): ${held.error}`;
    host().handle('register_global_shortcuts', summary);
    host().handle('get_global_shortcut_failures', [held]);
    fireEvent.click(screen.getByRole('button', { name: 'Sync System Hotkeys' }));
    await settle();
    expect(screen.queryByText(summary)).toBeNull();
    expect(registrationLook('One shortcut could not be registered. It is marked below with the reason.')).toBe('error');
    expect(failed(windowCapture)).toEqual([]);

    host().handle('register_global_shortcuts', () => Promise.reject(`No global shortcuts are active. Errors: fullscreen (printscreen): ${held.error}`));
    fireEvent.click(save());
    await settle();
    expect(screen.getByText('No shortcut could be registered. Each one is marked below with the reason.')).toBeDefined();

    host().handle('register_global_shortcuts', 'Active global shortcuts: 8');
    host().handle('get_global_shortcut_failures', []);
    fireEvent.click(screen.getByRole('button', { name: 'Sync System Hotkeys' }));
    await settle();
    expect(registrationLook('Active global shortcuts: 8')).toBe('success');
    expect(failed(allScreens)).toEqual([]);
  });

  it('saves the whole edited copy, re-registers the hotkeys and tells the page', async () => {
    host().handle('get_settings', { hotkeyRegion: 'Control+Shift+A / Win+PrtSc', savePath: '/home/me/Shots', theme: 'dark' });
    await renderPanel();
    fireEvent.click(switchOf('Open at login'));
    openTab('Capture');
    fireEvent.click(screen.getByRole('button', { name: 'JPG' }));
    fireEvent.change(screen.getByRole('slider', { name: 'Image quality' }), { target: { value: '80' } });
    fireEvent.change(screen.getByRole('slider', { name: 'Capture delay' }), { target: { value: '3' } });
    fireEvent.click(save());
    await settle();

    expect(calls('save_settings').map((c) => c.args)).toEqual([
      {
        settings: {
          ...defaultAppSettings(),
          captureHotkeys: { ...defaultAppSettings().captureHotkeys, region: ['ctrl+shift+a', 'super+printscreen'] },
          launchAtStartup: false,
          savePath: '/home/me/Shots',
          imageFormat: 'jpg',
          imageQuality: 80,
          captureDelay: 3,
        },
      },
    ]);
    expect(calls('register_global_shortcuts')).toHaveLength(1);
    expect(savedEvents).toBe(1);
    expect(banner()?.textContent).toBe('Settings saved successfully!');
    openTab('Hotkeys');
    expect(registrationLook('Active global shortcuts: 8')).toBe('success');
  });

  it.each<[string, string, string, boolean]>([
    ['the file cannot be written', 'Failed to write settings: disk full', 'Failed to save settings', false],
    [
      'only the login entry fails',
      'Failed to enable launch at login: read-only autostart folder',
      'Settings saved, but launch at login could not be updated: Failed to enable launch at login: read-only autostart folder',
      true,
    ],
  ])('a save where %s', async (_name, error, message, written) => {
    host().handle('save_settings', () => Promise.reject(error));
    await renderPanel();
    fireEvent.click(save());
    await settle();

    expect(banner()?.textContent).toBe(message);
    expect(calls('record_diagnostic_event').map((c) => c.args)).toEqual([{ event: 'settings_failed' }]);
    expect(consoleSpies[0]).toHaveBeenCalledWith('Save error:', error);
    // What follows a save applies exactly when the file holds the new settings.
    expect(calls('register_global_shortcuts')).toHaveLength(written ? 1 : 0);
    expect(savedEvents).toBe(written ? 1 : 0);
    expect((save() as HTMLButtonElement).disabled).toBe(false);
  });

  it('reports a failed registration after a saved file, and on Sync', async () => {
    host().handle('register_global_shortcuts', () => Promise.reject('No global shortcuts are active. Errors: busy'));
    await renderPanel();
    fireEvent.click(save());
    await settle();
    expect(banner()?.textContent).toBe('Settings saved successfully!');
    expect(savedEvents).toBe(1);
    openTab('Hotkeys');
    expect(registrationLook('No global shortcuts are active. Errors: busy')).toBe('error');

    host().handle('register_global_shortcuts', 'Active global shortcuts: 2');
    fireEvent.click(screen.getByRole('button', { name: 'Sync System Hotkeys' }));
    await settle();
    expect(registrationLook('Active global shortcuts: 2')).toBe('success');
    expect(calls('save_settings')).toHaveLength(1);
  });

  it('clears a banner after three seconds, never earlier because of an older one', async () => {
    vi.useFakeTimers();
    const step = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
    host().handle('select_save_folder', () => Promise.reject('No folder selected'));
    render(<SettingsPanel />);
    await step(0);
    fireEvent.click(save());
    await step(2000);
    expect(banner()?.textContent).toBe('Settings saved successfully!');

    openTab('Capture');
    fireEvent.click(screen.getByRole('button', { name: 'Browse' }));
    await step(2999);
    expect(banner()?.textContent).toBe('Failed to select folder');
    await step(1);
    expect(banner()).toBeNull();
    expect(consoleSpies[0]).toHaveBeenCalledWith('Failed to select folder:', 'No folder selected');
  });

  it('a save with auto-save on and no folder says that auto-save stays off, until a folder is chosen', async () => {
    await renderPanel();
    openTab('Capture');
    fireEvent.click(switchOf('Auto-save screenshots'));
    fireEvent.click(save());
    await settle();
    expect(calls('save_settings')).toHaveLength(1);
    expect(banner()?.textContent).toBe('Settings saved. Auto-save stays off until you choose a save folder.');
    expect(screen.queryByText('Settings saved successfully!')).toBeNull();
    // It is no success, and it stays until the next save says otherwise.
    expect(screen.getByRole('status').querySelector('svg.text-success')).toBeNull();
    await act(() => new Promise((done) => setTimeout(done, 3100)));
    expect(banner()?.textContent).toBe('Settings saved. Auto-save stays off until you choose a save folder.');

    host().handle('select_save_folder', '/home/me/Pictures');
    fireEvent.click(screen.getByRole('button', { name: 'Browse' }));
    await settle();
    expect(banner()).toBeNull();
    fireEvent.click(save());
    await settle();
    expect(banner()?.textContent).toBe('Settings saved successfully!');
  });

  it.each<[string, unknown, boolean]>([
    ['no tray shows the icon', { shown: false }, true],
    ['a tray shows the icon', { shown: true }, false],
    ['the answer is unreadable', null, false],
  ])('says why closing minimizes when %s', async (_name, status, noted) => {
    host().handle('get_tray_status', status);
    await renderPanel();
    const note = 'No system tray on this desktop shows the Tarn Screenshot icon, so closing the window minimizes it instead of hiding it.';
    expect(screen.queryByText(note) !== null).toBe(noted);
    // Only while minimize to tray is on: otherwise closing quits.
    fireEvent.click(switchOf('Minimize to system tray'));
    expect(screen.queryByText(note)).toBeNull();
  });

  it('Browse puts the chosen folder in place and warns about auto-save without one', async () => {
    host().handle('select_save_folder', '/home/me/Pictures');
    await renderPanel();
    openTab('Capture');
    fireEvent.click(switchOf('Auto-save screenshots'));
    expect(screen.getByText('Choose a save folder above to enable auto-save.')).toBeDefined();
    fireEvent.click(screen.getByRole('button', { name: 'Browse' }));
    await settle();
    expect((screen.getByRole('textbox', { name: 'Save location' }) as HTMLInputElement).value).toBe('/home/me/Pictures');
    expect(screen.queryByText('Choose a save folder above to enable auto-save.')).toBeNull();
  });

  it.each<[string, unknown, string]>([
    ['copies the diagnostics text unchanged', 'appVersion: 0.1.37\nruns: 3', 'Diagnostics copied. You can review the text before sharing it with support.'],
    ['reports a failed read', new Error('Failed to read diagnostics'), 'Unable to copy diagnostics. Please try again.'],
  ])('%s', async (_name, reply, status) => {
    host().handle('get_support_diagnostics', reply instanceof Error ? () => Promise.reject(reply.message) : reply);
    await renderPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Copy diagnostics' }));
    expect(screen.getByRole('button', { name: 'Copying…' })).toHaveProperty('disabled', true);
    await settle();
    expect(screen.getByText(status)).toBeDefined();
    expect(calls('clipboard.write_text').map((c) => c.args)).toEqual(typeof reply === 'string' ? [{ text: reply }] : []);
  });

  it('shows Unavailable when the version cannot be read', async () => {
    host().handle('app.version', () => Promise.reject('denied'));
    await renderPanel();
    expect(screen.getByText('Unavailable')).toBeDefined();
    expect(consoleSpies[0]).toHaveBeenCalledWith('Failed to read installed app version:', 'denied');
  });
});
