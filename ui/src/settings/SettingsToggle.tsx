export interface SettingsToggleProps {
  label: string;
  description: string;
  checked: boolean;
  onChange(checked: boolean): void;
}

/** A labelled card with a switch; only the switch toggles. */
export function SettingsToggle({ label, description, checked, onChange }: SettingsToggleProps) {
  return (
    <div className="flex items-center justify-between gap-4 rounded-xl border border-surface-border bg-white px-4 py-3 transition-colors hover:border-primary">
      <div className="min-w-0">
        <div className="text-sm font-semibold text-text">{label}</div>
        <div className="text-xs text-text-muted">{description}</div>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        onClick={() => onChange(!checked)}
        className={`relative block h-6 min-h-0 w-11 shrink-0 rounded-full p-0 ${checked ? 'bg-accent' : 'bg-surface-border-strong'}`}
      >
        <span
          className={`absolute top-[3px] left-[3px] size-[18px] rounded-full bg-white shadow-sm transition-transform ${checked ? 'translate-x-5' : ''}`}
        />
      </button>
    </div>
  );
}
