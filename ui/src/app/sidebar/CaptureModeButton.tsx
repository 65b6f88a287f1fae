import type { CaptureModeOption } from '../../settings/captureModeOptions.ts';

export interface CaptureModeButtonProps {
  option: CaptureModeOption;
  isActive: boolean;
  onClick(): void;
}

export function CaptureModeButton({ option, isActive, onClick }: CaptureModeButtonProps) {
  const Icon = option.icon;
  return (
    <button
      type="button"
      title={`${option.label} (${option.shortcut})`}
      aria-pressed={isActive}
      onClick={onClick}
      className={`w-full justify-start gap-3 px-2 py-1.5 ${
        isActive ? 'bg-secondary text-white' : 'text-text-secondary hover:bg-surface-elevated'
      }`}
    >
      <span
        className={`flex size-8 shrink-0 items-center justify-center rounded-lg ${
          isActive ? 'bg-white/10' : 'border border-surface-border bg-white'
        }`}
      >
        <Icon size={16} />
      </span>
      <span className="truncate text-[13px] font-semibold">{option.label}</span>
    </button>
  );
}
