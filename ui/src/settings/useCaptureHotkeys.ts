import { useEffect, useState } from 'react';
import { invoke } from '../bridge/index.ts';
import { defaultCaptureHotkeys, hotkeysFromSettings, type CaptureHotkeys } from './hotkeys.ts';

/** Dispatched on the main window after the settings panel saved and the hotkeys were re-registered. */
export const SETTINGS_SAVED_EVENT = 'tarn-settings-saved';

/** The stored capture hotkeys, reloaded after every settings save; the defaults until loaded. */
export function useCaptureHotkeys(): CaptureHotkeys {
  const [hotkeys, setHotkeys] = useState(defaultCaptureHotkeys);

  useEffect(() => {
    let mounted = true;
    const load = () => {
      invoke('get_settings').then(
        (settings) => mounted && setHotkeys(hotkeysFromSettings(settings)),
        (error: unknown) => {
          console.warn('Failed to load capture hotkeys:', error);
          if (mounted) setHotkeys(defaultCaptureHotkeys());
        },
      );
    };
    load();
    window.addEventListener(SETTINGS_SAVED_EVENT, load);
    return () => {
      mounted = false;
      window.removeEventListener(SETTINGS_SAVED_EVENT, load);
    };
  }, []);

  return hotkeys;
}
