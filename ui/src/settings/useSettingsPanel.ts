import { useCallback, useEffect, useState } from 'react';
import { getVersion, invoke, writeText } from '../bridge/index.ts';
import { defaultAppSettings, mistypedSettingKeys, normalizeSettings, type AppSettings } from './appSettings.ts';
import type { CaptureMode } from './captureMode.ts';
import { recordDiagnosticEvent } from './diagnostics.ts';
import { isLaunchAtLoginError } from './saveErrors.ts';
import { failedRegistrationText, parseShortcutFailures, type ShortcutFailure } from './shortcutFailures.ts';
import { useBanner, type BannerTone } from './useBanner.ts';
import { SETTINGS_SAVED_EVENT } from './useCaptureHotkeys.ts';

export type SettingsLoadState = 'loading' | 'loaded' | 'failed';
export type RegistrationState = 'idle' | 'success' | 'error';

export interface Registration {
  state: RegistrationState;
  text: string;
}

export type InstalledVersion = { kind: 'loading' } | { kind: 'known'; version: string } | { kind: 'unavailable' };

const BANNER_MS = 3000;
export const LOAD_FAILED_TEXT = 'Failed to load settings. Saving is turned off so your settings file is not overwritten.';
export const DIAGNOSTICS_COPIED_TEXT = 'Diagnostics copied. You can review the text before sharing it with support.';
export const DIAGNOSTICS_FAILED_TEXT = 'Unable to copy diagnostics. Please try again.';
export const SAVED_TEXT = 'Settings saved successfully!';
export const SAVED_AUTO_SAVE_OFF_TEXT = 'Settings saved. Auto-save stays off until you choose a save folder.';
export const NO_TRAY_TEXT =
  'No system tray on this desktop shows the Tarn Screenshot icon, so closing the window minimizes it instead of hiding it.';

/** Auto-save is asked for but has no folder to save into, so no capture is saved automatically. */
export const autoSaveLacksFolder = (settings: AppSettings): boolean => settings.autoSave && settings.savePath.trim() === '';

/** What a save says once the file holds the settings. */
interface SavedNotice {
  text: string;
  tone: BannerTone;
  clearAfterMs?: number;
}

/** The settings panel's local copy of the settings and every action on it. */
export function useSettingsPanel() {
  const [settings, setSettings] = useState<AppSettings>(defaultAppSettings);
  const [loadState, setLoadState] = useState<SettingsLoadState>('loading');
  const [saving, setSaving] = useState(false);
  const banner = useBanner();
  const [registration, setRegistration] = useState<Registration>({ state: 'idle', text: '' });
  const [installedVersion, setInstalledVersion] = useState<InstalledVersion>({ kind: 'loading' });
  const [diagnosticsStatus, setDiagnosticsStatus] = useState('');
  const [copying, setCopying] = useState(false);
  const [shortcutFailures, setShortcutFailures] = useState<ShortcutFailure[]>([]);
  const [resetNotice, setResetNotice] = useState('');
  // Null until the back end has said whether a tray shows the icon.
  const [trayShown, setTrayShown] = useState<boolean | null>(null);
  // Keys whose stored values were of the wrong type and stand at their defaults until a save.
  const [mistypedKeys, setMistypedKeys] = useState<string[]>([]);

  // What the back end could not bind, read after every registration and when the panel opens.
  const loadShortcutFailures = useCallback(async (): Promise<ShortcutFailure[]> => {
    try {
      const failures = parseShortcutFailures(await invoke<unknown>('get_global_shortcut_failures'));
      setShortcutFailures(failures);
      return failures;
    } catch (error) {
      console.warn('Failed to read which shortcuts could not be registered:', error);
      return [];
    }
  }, []);

  useEffect(() => {
    let shown = true;
    invoke<unknown>('get_settings').then(
      (raw) => {
        if (!shown) return;
        setSettings(normalizeSettings(raw ?? {}));
        setMistypedKeys(mistypedSettingKeys(raw));
        setLoadState('loaded');
      },
      (error: unknown) => {
        console.warn('Using default settings:', error);
        if (shown) setLoadState('failed');
      },
    );
    getVersion().then(
      (version) => shown && setInstalledVersion({ kind: 'known', version }),
      (error: unknown) => {
        console.error('Failed to read installed app version:', error);
        if (shown) setInstalledVersion({ kind: 'unavailable' });
      },
    );
    void loadShortcutFailures();
    invoke<unknown>('get_tray_status').then(
      (status) => {
        const trayIconShown = (status as { shown?: unknown } | null)?.shown;
        if (shown && typeof trayIconShown === 'boolean') setTrayShown(trayIconShown);
      },
      (error: unknown) => console.warn('Failed to read whether a tray shows the icon:', error),
    );
    return () => {
      shown = false;
    };
  }, [loadShortcutFailures]);

  // The warning that auto-save stays off for want of a folder goes once a folder is chosen (or
  // auto-save is turned off), not only at the next save.
  const { text: bannerText, clear: clearBanner } = banner;
  useEffect(() => {
    if (bannerText === SAVED_AUTO_SAVE_OFF_TEXT && !autoSaveLacksFolder(settings)) clearBanner();
  }, [bannerText, clearBanner, settings]);

  const update = useCallback(<K extends keyof AppSettings>(key: K, value: AppSettings[K]) => {
    setSettings((current) => ({ ...current, [key]: value }));
  }, []);

  const setModeHotkeys = useCallback((mode: CaptureMode, bindings: string[]) => {
    setSettings((current) => ({ ...current, captureHotkeys: { ...current.captureHotkeys, [mode]: bindings } }));
  }, []);

  // The back end's summary names failures in its log's words; they are shown beside each
  // shortcut instead, and the line here says so.
  const registerShortcuts = async (fallback: string) => {
    try {
      const summary = await invoke<string>('register_global_shortcuts');
      const failures = await loadShortcutFailures();
      if (failures.length > 0) setRegistration({ state: 'error', text: failedRegistrationText(failures.length, false) });
      else setRegistration({ state: 'success', text: String(summary) });
    } catch (error) {
      console.error('Shortcut registration error:', error);
      const failures = await loadShortcutFailures();
      const noneActive = typeof error === 'string' && error.startsWith('No global shortcuts are active');
      if (noneActive && failures.length > 0) setRegistration({ state: 'error', text: failedRegistrationText(failures.length, true) });
      else setRegistration({ state: 'error', text: typeof error === 'string' ? error : fallback });
    }
  };

  // Writes `copy` as the settings file, then re-registers the hotkeys and tells the page.
  // Answers whether the file now holds it.
  const writeSettings = async (copy: AppSettings, saved?: SavedNotice): Promise<boolean> => {
    let loginError: string | undefined;
    try {
      await invoke('save_settings', { settings: copy });
    } catch (error) {
      recordDiagnosticEvent('settings_failed');
      console.error('Save error:', error);
      if (!isLaunchAtLoginError(error)) {
        banner.show('Failed to save settings');
        return false;
      }
      // The file holds the new settings, so everything that follows a save still applies.
      loginError = error;
    }
    await registerShortcuts('Settings saved, but shortcuts could not be registered');
    window.dispatchEvent(new Event(SETTINGS_SAVED_EVENT));
    if (loginError !== undefined) banner.show(`Settings saved, but launch at login could not be updated: ${loginError}`);
    else if (saved !== undefined) banner.show(saved.text, saved.clearAfterMs, saved.tone);
    return true;
  };

  const save = async () => {
    // Until the stored settings are in, the local copy is only the defaults.
    if (loadState !== 'loaded' || saving) return;
    setSaving(true);
    banner.clear();
    setRegistration({ state: 'idle', text: '' });
    try {
      // Saving with auto-save on and no folder is allowed, but must not read as if captures
      // were now being saved. The file then holds every key with a value of its type.
      const saved = await writeSettings(
        settings,
        autoSaveLacksFolder(settings)
          ? { text: SAVED_AUTO_SAVE_OFF_TEXT, tone: 'problem' }
          : { text: SAVED_TEXT, tone: 'success', clearAfterMs: BANNER_MS },
      );
      if (saved) setMistypedKeys([]);
    } finally {
      setSaving(false);
    }
  };

  // The way out of a settings file that cannot be read: it is kept under another name beside
  // itself, never overwritten, and the defaults are saved in its place.
  const resetToDefaults = async () => {
    if (loadState !== 'failed' || saving) return;
    setSaving(true);
    banner.clear();
    setRegistration({ state: 'idle', text: '' });
    try {
      let keptAs: unknown;
      try {
        keptAs = await invoke<unknown>('set_aside_damaged_settings');
      } catch (error) {
        console.error('Failed to set the damaged settings aside:', error);
        banner.show(`The damaged settings file could not be set aside, so nothing was changed: ${String(error)}`);
        return;
      }
      const defaults = defaultAppSettings();
      setSettings(defaults);
      setLoadState('loaded');
      // Shown where the damaged file's notice stood, for as long as the view is open: it names
      // where the old file went, and takes the notice's place without moving the page.
      if (await writeSettings(defaults)) {
        setResetNotice(
          typeof keptAs === 'string' && keptAs !== ''
            ? `Settings reset to defaults. The damaged file was kept as ${keptAs}`
            : 'Settings reset to defaults.',
        );
      }
    } finally {
      setSaving(false);
    }
  };

  const syncShortcuts = () => registerShortcuts('Unable to register shortcuts');

  const browseSaveFolder = async () => {
    try {
      const folder = await invoke<unknown>('select_save_folder');
      if (typeof folder === 'string' && folder !== '') update('savePath', folder);
    } catch (error) {
      console.error('Failed to select folder:', error);
      banner.show('Failed to select folder', BANNER_MS);
    }
  };

  const copyDiagnostics = async () => {
    setCopying(true);
    setDiagnosticsStatus('');
    try {
      await writeText(await invoke<string>('get_support_diagnostics'));
      setDiagnosticsStatus(DIAGNOSTICS_COPIED_TEXT);
    } catch {
      setDiagnosticsStatus(DIAGNOSTICS_FAILED_TEXT);
    } finally {
      setCopying(false);
    }
  };

  return {
    settings,
    update,
    setModeHotkeys,
    loadState,
    saving,
    canSave: loadState === 'loaded' && !saving,
    bannerText: banner.text,
    bannerTone: banner.tone,
    loadFailed: loadState === 'failed',
    resetNotice,
    trayShown,
    mistypedKeys,
    registration,
    shortcutFailures,
    installedVersion,
    diagnosticsStatus,
    copying,
    save,
    resetToDefaults,
    syncShortcuts,
    browseSaveFolder,
    copyDiagnostics,
  };
}

export type SettingsPanelModel = ReturnType<typeof useSettingsPanel>;
