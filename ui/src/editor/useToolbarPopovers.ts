import { useCallback, useEffect, useState } from 'react';
import { POPOVER_AREA_ATTRIBUTE } from './toolbarStyles.ts';

export type ToolbarPopover = 'stroke' | 'typeSize' | 'more';

/** Which of the toolbar's popovers is open: at most one; a press outside them or Escape closes it. */
export function useToolbarPopovers() {
  const [open, setOpen] = useState<ToolbarPopover | null>(null);
  const toggle = useCallback((popover: ToolbarPopover) => setOpen((current) => (current === popover ? null : popover)), []);
  const close = useCallback(() => setOpen(null), []);

  useEffect(() => {
    if (open === null) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target;
      if (!(target instanceof Element) || !target.closest(`[${POPOVER_AREA_ATTRIBUTE}]`)) setOpen(null);
    };
    // The key goes on to the editor's other listeners, its default kept.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(null);
    };
    window.addEventListener('pointerdown', onPointerDown);
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('pointerdown', onPointerDown);
      window.removeEventListener('keydown', onKeyDown);
    };
  }, [open]);

  return { open, toggle, close };
}
