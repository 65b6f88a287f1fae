import { useCallback, useEffect, useState } from 'react';
import { useInputLayer } from '../shared/inputRoad/useInputRoad.ts';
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
    window.addEventListener('pointerdown', onPointerDown);
    return () => window.removeEventListener('pointerdown', onPointerDown);
  }, [open]);
  // An open popover lies over the canvas: Escape closes it, and only it.
  useInputLayer(open !== null, (event) => {
    if (event.key !== 'Escape') return false;
    setOpen(null);
    return true;
  });

  return { open, toggle, close };
}
