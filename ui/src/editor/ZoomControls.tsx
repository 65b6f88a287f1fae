import { Hand, Minus, Plus } from 'lucide-react';
import { zoomPercentage } from './viewMath.ts';

export interface ZoomControlsProps {
  /** CSS pixels per picture pixel. */
  zoom: number;
  isHandActive: boolean;
  onToggleHand(): void;
  onFit(): void;
  onActualSize(): void;
  onZoomOut(): void;
  onZoomIn(): void;
}

const textButton =
  'h-8 rounded-md px-2.5 text-[11px] font-semibold text-secondary transition-colors duration-300 ease-[cubic-bezier(.16,1,.3,1)] hover:bg-surface-elevated';
const iconButton = 'tarn-tool-button rounded-md text-text-secondary transition-colors duration-300 ease-[cubic-bezier(.16,1,.3,1)] hover:bg-surface-elevated hover:text-secondary';

/** A thin upright line between groups of controls. */
export function ControlDivider() {
  return <span aria-hidden="true" className="mx-1 h-8 w-px self-stretch bg-surface-border" />;
}

/** The canvas's view controls: the hand tool, fit, actual size and the zoom steps with the zoom shown between them. */
export function ZoomControls({ zoom, isHandActive, onToggleHand, onFit, onActualSize, onZoomOut, onZoomIn }: ZoomControlsProps) {
  return (
    <>
      <button
        type="button"
        title="Hand tool (H)"
        aria-label="Hand tool (H)"
        aria-pressed={isHandActive}
        onClick={onToggleHand}
        className={isHandActive ? 'tarn-tool-button rounded-md bg-secondary text-white transition-colors duration-300 ease-[cubic-bezier(.16,1,.3,1)]' : iconButton}
      >
        <Hand size={16} />
      </button>
      <ControlDivider />
      <button type="button" title="Fit to viewport" onClick={onFit} className={textButton}>
        Fit
      </button>
      <button type="button" title="Actual size" onClick={onActualSize} className={`${textButton} tabular-nums`}>
        100%
      </button>
      <ControlDivider />
      <button type="button" title="Zoom out" aria-label="Zoom out" onClick={onZoomOut} className={iconButton}>
        <Minus size={16} />
      </button>
      <span title="Current zoom" className="flex h-8 items-center justify-center px-2.5 text-[11px] font-semibold text-secondary tabular-nums">
        {`${zoomPercentage(zoom)}%`}
      </span>
      <button type="button" title="Zoom in" aria-label="Zoom in" onClick={onZoomIn} className={iconButton}>
        <Plus size={16} />
      </button>
    </>
  );
}
