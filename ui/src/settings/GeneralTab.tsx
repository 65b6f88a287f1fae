import { SettingsSection } from './SettingsSection.tsx';
import { SettingsToggle } from './SettingsToggle.tsx';
import { NO_TRAY_TEXT, type InstalledVersion, type SettingsPanelModel } from './useSettingsPanel.ts';

function versionText(version: InstalledVersion): string {
  if (version.kind === 'known') return `v${version.version}`;
  return version.kind === 'unavailable' ? 'Unavailable' : 'Loading…';
}

export function GeneralTab({ model }: { model: SettingsPanelModel }) {
  const { settings, update, installedVersion, copying, diagnosticsStatus, copyDiagnostics, trayShown } = model;
  return (
    <>
      <SettingsSection title="Application">
        <SettingsToggle
          label="Open at login"
          description="Start Tarn Screenshot automatically when you sign in to your computer"
          checked={settings.launchAtStartup}
          onChange={(value) => update('launchAtStartup', value)}
        />
        <SettingsToggle
          label="Minimize to system tray"
          description="Keep app running in background when window is closed"
          checked={settings.minimizeToTray}
          onChange={(value) => update('minimizeToTray', value)}
        />
        {settings.minimizeToTray && trayShown === false && (
          <p role="note" className="m-0 text-xs font-semibold text-text-secondary">
            {NO_TRAY_TEXT}
          </p>
        )}
      </SettingsSection>
      <SettingsSection title="About Tarn Screenshot">
        <div className="flex items-center justify-between rounded-xl border border-surface-border bg-white px-4 py-3">
          <span className="text-sm font-semibold text-text">Installed version</span>
          <span aria-live="polite" className="font-mono text-xs font-semibold text-text-secondary">
            {versionText(installedVersion)}
          </span>
        </div>
        <div className="flex flex-col items-start gap-2 rounded-xl border border-surface-border bg-white px-4 py-3">
          <div className="text-sm font-semibold text-text">Support diagnostics</div>
          <p className="m-0 text-xs text-text-muted">
            App version, system type and recent error counts stay on this device. Screenshots, filenames, account details
            and error text are excluded.
          </p>
          <button
            type="button"
            disabled={copying}
            onClick={() => void copyDiagnostics()}
            className="border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
          >
            {copying ? 'Copying…' : 'Copy diagnostics'}
          </button>
          <p role="status" className="m-0 min-h-4 text-xs text-text-secondary">
            {diagnosticsStatus}
          </p>
        </div>
      </SettingsSection>
    </>
  );
}
