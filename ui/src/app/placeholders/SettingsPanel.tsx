export interface SettingsPanelProps {
  onClose(): void;
}

/** Stands in for the settings panel until it is built. */
export function SettingsPanel(_props: SettingsPanelProps) {
  return (
    <section aria-label="Settings" className="flex min-h-0 flex-1 items-center justify-center text-sm text-text-muted">
      Settings
    </section>
  );
}
