import { useCallback, useEffect, useState } from 'react';
import { getVersion, invoke, writeText } from '../bridge/index.ts';
import { defaultAppSettings, normalizeSettings, type AppSettings } from './appSettings.ts';
import type { CaptureMode } from './captureMode.ts';
import { recordDiagnosticEvent } from './diagnostics.ts';
import { isLaunchAtLoginError } from './saveErrors.ts';
import { useBanner } from './useBanner.ts';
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

  useEffect(() => {
    let shown = true;
    invoke<unknown>('get_settings').then(
      (raw) => {
        if (!shown) return;
        setSettings(normalizeSettings(raw ?? {}));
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
    return () => {
      shown = false;
    };
  }, []);

  const update = useCallback(<K extends keyof AppSettings>(key: K, value: AppSettings[K]) => {
    setSettings((current) => ({ ...current, [key]: value }));
  }, []);

  const setModeHotkeys = useCallback((mode: CaptureMode, bindings: string[]) => {
    setSettings((current) => ({ ...current, captureHotkeys: { ...current.captureHotkeys, [mode]: bindings } }));
  }, []);

  const registerShortcuts = async (fallback: string) => {
    try {
      const summary = await invoke<string>('register_global_shortcuts');
      setRegistration({ state: 'success', text: String(summary) });
    } catch (error) {
      console.error('Shortcut registration error:', error);
      setRegistration({ state: 'error', text: typeof error === 'string' ? error : fallback });
    }
  };

  const save = async () => {
    // Until the stored settings are in, the local copy is only the defaults.
    if (loadState !== 'loaded' || saving) return;
    setSaving(true);
    banner.clear();
    setRegistration({ state: 'idle', text: '' });
    try {
      let loginError: string | undefined;
      try {
        await invoke('save_settings', { settings });
      } catch (error) {
        recordDiagnosticEvent('settings_failed');
        console.error('Save error:', error);
        if (!isLaunchAtLoginError(error)) {
          banner.show('Failed to save settings');
          return;
        }
        // The file holds the new settings, so everything that follows a save still applies.
        loginError = error;
      }
      await registerShortcuts('Settings saved, but shortcuts could not be registered');
      window.dispatchEvent(new Event(SETTINGS_SAVED_EVENT));
      if (loginError === undefined) banner.show('Settings saved successfully!', BANNER_MS);
      else banner.show(`Settings saved, but launch at login could not be updated: ${loginError}`);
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
    bannerText: banner.text || (loadState === 'failed' ? LOAD_FAILED_TEXT : ''),
    registration,
    installedVersion,
    diagnosticsStatus,
    copying,
    save,
    syncShortcuts,
    browseSaveFolder,
    copyDiagnostics,
  };
}

export type SettingsPanelModel = ReturnType<typeof useSettingsPanel>;
