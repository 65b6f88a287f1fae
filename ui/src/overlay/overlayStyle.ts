import type { CSSProperties } from 'react';

// The overlay styles itself inline: it shares no classes with the main page beyond the base rules.
export const OVERLAY_FONT = "-apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif";
export const SELECTION_RED = '#BC2026';
export const HIGHLIGHT_DARK = '#1B2232';
export const DIM = 'rgba(7, 9, 14, 0.52)';
export const HALO_SHADOW = '0 0 0 1px rgba(255,255,255,0.75)';
export const PANEL_FILL = 'rgba(30, 30, 46, 0.9)';
export const LABEL_FILL = 'rgba(30, 30, 46, 0.92)';
export const PANEL_TEXT = '#cdd6f4';

/**
 * The look shared by the instruction pill and the cancel button. No blur of what lies behind
 * them: the web view draws without a GPU, and a blur would cost every frame its time.
 */
export const panelLook: CSSProperties = {
  background: PANEL_FILL,
  color: PANEL_TEXT,
  border: '1px solid rgba(255,255,255,0.1)',
  borderRadius: 8,
};

/** The size label over a selection; `top` and `left` are offsets from the inside of its box's border. */
export const sizeLabelLook: CSSProperties = {
  position: 'absolute',
  top: -30,
  left: 0,
  boxSizing: 'border-box',
  background: LABEL_FILL,
  color: 'white',
  fontFamily: OVERLAY_FONT,
  fontSize: 12,
  fontWeight: 600,
  padding: '4px 9px',
  borderRadius: 6,
  whiteSpace: 'nowrap',
  pointerEvents: 'none',
};

/** How far above its box the size label sits when there is room. */
const SIZE_LABEL_RISE = 30;

/**
 * The size label of a box whose top is `boxTop` CSS pixels below the viewport's: above the box, or
 * as far down as keeps it in view when the box meets the top.
 */
export const sizeLabelAbove = (boxTop: number): CSSProperties => ({
  ...sizeLabelLook,
  top: -Math.min(SIZE_LABEL_RISE, Math.max(0, boxTop)),
});

/** Widths and heights rounded to whole CSS pixels, as the labels show them. */
export const sizeText = (width: number, height: number): string => `${Math.round(width)} x ${Math.round(height)}`;
