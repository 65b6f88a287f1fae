import { workspaceModeOf } from './workspaceModes.ts';

export interface CaptureButtonProps {
  captureMode: string;
  onCapture(): void;
}

/** The last control of the canvas's floating row: a capture in the store's mode. */
export function CaptureButton({ captureMode, onCapture }: CaptureButtonProps) {
  const { buttonLabel, icon: Icon } = workspaceModeOf(captureMode);
  return (
    <button type="button" title={buttonLabel} onClick={onCapture} className="tarn-control tarn-control-dark">
      <span className="flex size-5 items-center justify-center rounded-md bg-accent">
        <Icon size={12} />
      </span>
      <span className="text-xs font-semibold">{buttonLabel}</span>
    </button>
  );
}
