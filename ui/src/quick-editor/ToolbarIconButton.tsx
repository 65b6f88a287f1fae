import type { CSSProperties, ReactNode } from 'react';
import { quickEditorPalette as palette } from './quickEditorTools.ts';

/** The round 32-pixel look of the toolbar's tool and action buttons. */
export const roundButton = (active: boolean): CSSProperties => ({
  width: 32,
  height: 32,
  borderRadius: 999,
  border: '1px solid rgba(255,255,255,0.18)',
  background: active ? palette.accent : palette.secondaryLight,
  color: 'white',
  display: 'inline-flex',
  alignItems: 'center',
  justifyContent: 'center',
  padding: 0,
  cursor: 'pointer',
  flex: 'none',
});

// No fade between the two looks: an editor shown ready must look ready in its first frame.
export const disabledLook = (disabled: boolean): CSSProperties => ({
  transitionProperty: 'background-color, border-color, color, transform',
  ...(disabled ? { cursor: 'not-allowed', opacity: 0.5 } : {}),
});

export interface ToolbarIconButtonProps {
  /** Its tooltip and accessible name. */
  label: string;
  onClick(): void;
  disabled?: boolean;
  children: ReactNode;
}

export function ToolbarIconButton({ label, onClick, disabled = false, children }: ToolbarIconButtonProps) {
  return (
    <button type="button" className="tarn-icon-button" aria-label={label} title={label} disabled={disabled} onClick={onClick} style={{ ...roundButton(false), ...disabledLook(disabled) }}>
      {children}
    </button>
  );
}
