import { capitalized } from './workspaceModes.ts';

export interface CaptureStatusProps {
  captureMode: string;
}

/** The status pill's content while no screenshot is open. */
export function CaptureStatus({ captureMode }: CaptureStatusProps) {
  return (
    <div className="flex items-center gap-3 px-3 py-1.5 text-[11px]">
      <span className="flex items-center gap-2 font-semibold text-text-secondary">
        <span aria-hidden="true" className="size-1.5 rounded-full bg-success" />
        Ready
      </span>
      <span aria-hidden="true" className="h-3 w-px bg-surface-border" />
      <span className="flex items-center gap-1.5 text-text-muted">
        Mode
        <span className="font-semibold text-text-secondary">{capitalized(captureMode)}</span>
      </span>
    </div>
  );
}
