// Class lists the toolbar's pieces share.

export const popoverPanel = 'absolute top-full z-30 mt-2 rounded-xl border border-surface-border bg-white shadow-premium';
export const popoverCaption = 'text-[10px] font-semibold uppercase tracking-[0.14em] text-text-muted';
export const optionButton = (selected: boolean) =>
  selected
    ? 'border border-secondary bg-secondary text-white shadow-premium'
    : 'border border-surface-border bg-surface-elevated text-text-secondary hover:border-surface-border-strong hover:bg-white';
export const styleButton =
  'h-10 gap-2 rounded-lg border border-surface-border bg-surface-elevated px-2.5 transition-medium hover:border-surface-border-strong hover:bg-white';
export const chevron = (open: boolean) => `text-text-muted transition-transform duration-200 ${open ? 'rotate-180' : ''}`;
/** Marks a popover's area (its button with its panel); a press outside every area closes them. */
export const POPOVER_AREA_ATTRIBUTE = 'data-toolbar-popover';
