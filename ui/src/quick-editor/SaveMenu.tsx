import { useEffect, useRef, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { Save } from 'lucide-react';
import { SAVE_MENU_WIDTH } from './editorPlacement.ts';
import { quickEditorPalette as palette } from './quickEditorTools.ts';

export interface SaveMenuProps {
  at: { left: number; top: number };
  disabled: boolean;
  saving: boolean;
  /** The arrow half that opened the menu: a press on it toggles the menu itself. */
  anchor: RefObject<HTMLElement | null>;
  onDismiss(): void;
  onSaveAs(): void;
}

/** The menu under the save button's arrow half, with its one item. */
export function SaveMenu({ at, disabled, saving, anchor, onDismiss, onSaveAs }: SaveMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const item = useRef<HTMLButtonElement>(null);
  const dismiss = useRef(onDismiss);
  useEffect(() => {
    dismiss.current = onDismiss;
  });

  useEffect(() => {
    item.current?.focus();
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (menu.current?.contains(target) || anchor.current?.contains(target)) return;
      dismiss.current();
    };
    // The menu takes Escape before the page, which would otherwise end the whole selection.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      dismiss.current();
      anchor.current?.focus();
    };
    window.addEventListener('pointerdown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [anchor]);

  return createPortal(
    <div
      ref={menu}
      role="menu"
      aria-label="Save options"
      onMouseDown={(event) => event.stopPropagation()}
      style={{
        position: 'fixed',
        left: at.left,
        top: at.top,
        width: SAVE_MENU_WIDTH,
        zIndex: 10001,
        padding: 4,
        borderRadius: 10,
        border: '1px solid rgba(255,255,255,0.2)',
        background: palette.secondary,
        boxShadow: '0 12px 28px rgba(17, 24, 39, 0.38)',
        boxSizing: 'border-box',
      }}
    >
      <button
        ref={item}
        type="button"
        role="menuitem"
        disabled={disabled}
        onClick={onSaveAs}
        style={{
          width: '100%',
          minHeight: 34,
          display: 'flex',
          alignItems: 'center',
          gap: 8,
          color: 'white',
          fontSize: 12,
          fontWeight: 600,
          textAlign: 'left',
          background: 'transparent',
          border: 'none',
          cursor: saving ? 'wait' : disabled ? 'not-allowed' : 'pointer',
        }}
      >
        <Save size={14} />
        Save As…
      </button>
    </div>,
    document.body,
  );
}
