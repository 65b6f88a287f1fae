import { CircleAlert, CircleCheck } from 'lucide-react';
import { captureModeOrder } from './captureMode.ts';
import { HotkeyEditor } from './HotkeyEditor.tsx';
import { SettingsSection } from './SettingsSection.tsx';
import type { SettingsPanelModel } from './useSettingsPanel.ts';

export function HotkeysTab({ model }: { model: SettingsPanelModel }) {
  const { settings, setModeHotkeys, registration, syncShortcuts, shortcutFailures } = model;
  return (
    <>
      <div className="flex flex-col gap-2 text-[13px] text-text-secondary">
        <p className="m-0">
          Assign one or more global shortcuts per capture type. Click Add shortcut, press your key combination, then Save to
          apply. Each mode must keep at least one shortcut.
        </p>
        <p className="m-0">
          A shortcut of your desktop's own keyboard settings can start a capture too. For example, use the command
          <code className="mx-1 rounded bg-surface-hover px-1 py-0.5 font-mono text-xs">tarn-screenshot --capture=region</code>
          for a region capture. Other modes are fullscreen, monitor, window, and scrolling.
        </p>
      </div>
      <div className="flex flex-col items-start gap-2 rounded-xl border border-surface-border bg-white px-4 py-3">
        <div className="text-sm font-semibold text-text">System shortcut registration</div>
        <p className="m-0 text-xs text-text-muted">
          Shortcuts register automatically when you save. Use Sync if a packaged Linux build needs a second pass after
          startup.
        </p>
        {registration.text && (
          // Success reads as the panel's other successes do: a green mark, never the accent red.
          <p
            role="status"
            className={`m-0 flex items-start gap-1.5 text-xs font-semibold ${registration.state === 'error' ? 'text-error' : 'text-secondary'}`}
          >
            {registration.state === 'error' ? (
              <CircleAlert size={14} aria-hidden className="shrink-0" />
            ) : (
              <CircleCheck size={14} aria-hidden className="shrink-0 text-success" />
            )}
            <span className="min-w-0">{registration.text}</span>
          </p>
        )}
        <button
          type="button"
          onClick={() => void syncShortcuts()}
          className="border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
        >
          Sync System Hotkeys
        </button>
      </div>
      <SettingsSection title="Capture shortcuts">
        {captureModeOrder.map((mode) => (
          <HotkeyEditor
            key={mode}
            mode={mode}
            bindings={settings.captureHotkeys[mode]}
            hotkeys={settings.captureHotkeys}
            failures={shortcutFailures.filter((failure) => failure.mode === mode)}
            onChange={(bindings) => setModeHotkeys(mode, bindings)}
          />
        ))}
      </SettingsSection>
    </>
  );
}
