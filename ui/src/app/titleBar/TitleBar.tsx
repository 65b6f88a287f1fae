import { useEffect, useState } from 'react';
import { Minus, Square, X } from 'lucide-react';
import { getCurrentWindow, invoke } from '../../bridge/index.ts';
import { SETTINGS_SAVED_EVENT } from '../../settings/useCaptureHotkeys.ts';
import { dragRegionProps, handleDragRegionMouseDown } from './dragRegion.ts';
import { Logo } from './Logo.tsx';

const buttonClass =
  'tarn-tool-button text-text-muted hover:bg-surface-hover hover:text-secondary active:bg-surface-elevated';

/** Logo, wordmark and window buttons; the bar itself is the window's drag handle. */
export function TitleBar() {
  // Reloaded after every settings save, so the close button follows the saved choice at once.
  const [minimizeToTray, setMinimizeToTray] = useState(true);
  // Where no tray shows the icon, closing minimizes the window instead of hiding it; unknown
  // until the host answers.
  const [trayShown, setTrayShown] = useState<boolean | null>(null);

  useEffect(() => {
    let mounted = true;
    const load = () => {
      invoke<unknown>('get_settings').then(
        (settings) => {
          if (settings === null) {
            console.info('Using default settings:', settings);
            return;
          }
          if (typeof settings !== 'object' || !mounted) return;
          const stored = (settings as { minimizeToTray?: unknown }).minimizeToTray;
          setMinimizeToTray(typeof stored === 'boolean' ? stored : true);
        },
        (error: unknown) => console.info('Using default settings:', error),
      );
    };
    const loadTray = () =>
      invoke<unknown>('get_tray_status').then(
        (status) => {
          const shown = (status as { shown?: unknown } | null)?.shown;
          if (mounted && typeof shown === 'boolean') setTrayShown(shown);
        },
        (error: unknown) => console.info('Whether a tray shows the icon is not known:', error),
      );
    const reload = () => {
      load();
      void loadTray();
    };
    reload();
    window.addEventListener(SETTINGS_SAVED_EVENT, reload);
    return () => {
      mounted = false;
      window.removeEventListener(SETTINGS_SAVED_EVENT, reload);
    };
  }, []);

  const win = getCurrentWindow();
  const closeLabel = !minimizeToTray ? 'Quit TarnScreenshot' : trayShown === false ? 'Close window to the taskbar' : 'Close window to tray';
  // Failed requests are not caught here: the page counts them as unhandled rejections.
  const close = () => void invoke(minimizeToTray ? 'close_main_window_to_background' : 'quit_app');

  return (
    <header
      {...dragRegionProps}
      onMouseDown={handleDragRegionMouseDown}
      className="relative z-10 flex h-14 w-full shrink-0 select-none items-center justify-between border-b border-surface-border bg-surface px-7"
    >
      <div {...dragRegionProps} className="flex items-center gap-3">
        <Logo size={28} className="shrink-0" />
        <span {...dragRegionProps} className="text-[13px] font-semibold leading-none tracking-tight text-secondary">
          Tarn<span className="text-accent">Screenshot</span>
        </span>
      </div>
      <div {...dragRegionProps} className="flex items-center gap-2">
        <button type="button" className={buttonClass} title="Minimize window" aria-label="Minimize window" onClick={() => void win.minimize()}>
          <Minus size={16} />
        </button>
        <button
          type="button"
          className={buttonClass}
          title="Toggle window size"
          aria-label="Toggle window size"
          onClick={() => void win.toggleMaximize()}
        >
          <Square size={14} />
        </button>
        <button
          type="button"
          className="tarn-tool-button text-text-muted hover:bg-error/10 hover:text-error"
          title={closeLabel}
          aria-label={closeLabel}
          onClick={close}
        >
          <X size={16} />
        </button>
      </div>
    </header>
  );
}
