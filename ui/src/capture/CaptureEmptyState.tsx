import { workspaceModeOf } from './workspaceModes.ts';

export interface CaptureEmptyStateProps {
  captureMode: string;
  onCapture(): void;
}

/** Shown in place of the canvas while no screenshot is open; a click starts a capture. */
export function CaptureEmptyState({ captureMode, onCapture }: CaptureEmptyStateProps) {
  const { label, icon: Icon } = workspaceModeOf(captureMode);
  return (
    <div className="flex h-full min-h-full items-center justify-center p-8">
      <button
        type="button"
        onClick={onCapture}
        className="tarn-card flex flex-col gap-4 border border-surface-border bg-white px-12 py-10 whitespace-normal hover:border-accent/25 premium-shadow"
      >
        <span className="flex size-14 items-center justify-center rounded-2xl bg-secondary text-white">
          <Icon size={24} />
        </span>
        <span className="flex flex-col items-center gap-1.5">
          <span className="text-base font-semibold text-text">{`Capture ${label.toLowerCase()}`}</span>
          <span className="text-sm text-text-secondary">Click to start. Capture modes are in the sidebar.</span>
        </span>
      </button>
    </div>
  );
}
