import { Children, isValidElement, useState, type ReactElement } from 'react';
import { createPortal } from 'react-dom';

export interface TooltipProps {
  children: ReactElement;
  label: string;
  hotkey?: string | undefined;
  /** Replaces label and hotkey. */
  text?: string | undefined;
  placement?: 'above' | 'below';
  className?: string | undefined;
  /** When left out, the wrapped control's own disabled state decides. */
  disabled?: boolean | undefined;
  /** Keeps the tip hidden, as while the control's own menu is open below it. */
  suppressed?: boolean | undefined;
}

export function tooltipText(label: string, hotkey?: string, text?: string): string {
  if (text !== undefined) return text;
  return hotkey ? `${label} (${hotkey})` : label;
}

export function isControlDisabled(control: ReactElement): boolean {
  const props = (control.props ?? {}) as { disabled?: unknown; 'aria-disabled'?: unknown };
  return Boolean(props.disabled) || props['aria-disabled'] === true || props['aria-disabled'] === 'true';
}

const GAP = 6;
/** A control whose menu or panel is open. */
const OPEN_POPUP = '[aria-expanded="true"]';

/** Names a control with its hotkey while the pointer or the focus is on it. */
export function Tooltip({ children, label, hotkey, text, placement = 'above', className, disabled, suppressed = false }: TooltipProps) {
  const control = Children.only(children);
  const isDisabled = disabled ?? (isValidElement(control) && isControlDisabled(control));
  const [anchor, setAnchor] = useState<{ x: number; y: number } | null>(null);

  const show = (element: HTMLElement) => {
    // A tooltip would be drawn over an open menu or panel.
    if (document.querySelector(OPEN_POPUP)) return;
    const box = element.getBoundingClientRect();
    setAnchor({ x: box.left + box.width / 2, y: placement === 'below' ? box.bottom + GAP : box.top - GAP });
  };
  const hide = () => setAnchor(null);

  return (
    <span
      className={`relative inline-flex ${className ?? ''}`}
      onMouseEnter={(event) => show(event.currentTarget)}
      onMouseLeave={hide}
      onFocus={(event) => show(event.currentTarget)}
      onBlur={hide}
      // The click that opens a menu must not leave the control's name drawn over it.
      onClick={hide}
    >
      {control}
      {isDisabled && <span aria-hidden="true" className="absolute inset-0 z-10 cursor-not-allowed" />}
      {anchor &&
        !suppressed &&
        createPortal(
          <div
            role="tooltip"
            className="pointer-events-none fixed z-[2147483647] whitespace-nowrap rounded-md bg-secondary px-2 py-1 text-[11px] leading-tight font-semibold text-white shadow-md"
            style={{
              left: anchor.x,
              top: anchor.y,
              transform: placement === 'below' ? 'translateX(-50%)' : 'translate(-50%, -100%)',
            }}
          >
            {tooltipText(label, hotkey, text)}
          </div>,
          document.body,
        )}
    </span>
  );
}
