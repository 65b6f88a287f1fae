/** The parts of a pointer event the selection gestures read; client coordinates in CSS pixels. */
export interface HeldPointer {
  clientX: number;
  clientY: number;
  button: number;
}

/** What the user did over an overlay before its page could take input, in order. */
export interface HeldInput {
  /** The first press, the last move after it, and the release, if there were. */
  press: HeldPointer | null;
  lastMove: HeldPointer | null;
  release: HeldPointer | null;
  /** A right-button press: the context menu, which cancels. */
  cancel: boolean;
}

export interface EarlyPointerInput {
  /** Stops holding and answers what was held; null when nothing was pressed. */
  take(): HeldInput | null;
}

const SECONDARY_BUTTON = 2;

const pointerOf = (event: MouseEvent): HeldPointer => ({ clientX: event.clientX, clientY: event.clientY, button: event.button });

/**
 * Holds the pointer input that reaches an overlay window before its page is ready for it. The
 * window shows the frozen screen from the moment it maps, while the page is still learning its
 * place, and a user who clicks or drags at once must not lose the gesture.
 */
export function holdEarlyPointerInput(target: Window): EarlyPointerInput {
  const held: HeldInput = { press: null, lastMove: null, release: null, cancel: false };
  const onDown = (event: MouseEvent) => {
    // A control's own press (the cancel button's) is no selection.
    if (event.target instanceof Element && event.target.closest('button')) return;
    if (event.button === SECONDARY_BUTTON) {
      held.cancel = true;
      return;
    }
    if (held.press === null) held.press = pointerOf(event);
  };
  const onMove = (event: MouseEvent) => {
    if (held.press !== null && held.release === null) held.lastMove = pointerOf(event);
  };
  const onUp = (event: MouseEvent) => {
    if (held.press !== null && held.release === null && event.button !== SECONDARY_BUTTON) held.release = pointerOf(event);
  };
  // The engine's own menu would open over a page that cannot cancel yet.
  const onMenu = (event: MouseEvent) => event.preventDefault();
  const capture: AddEventListenerOptions = { capture: true };
  target.addEventListener('mousedown', onDown, capture);
  target.addEventListener('mousemove', onMove, capture);
  target.addEventListener('mouseup', onUp, capture);
  target.addEventListener('contextmenu', onMenu, capture);
  let taken = false;
  return {
    take() {
      if (!taken) {
        taken = true;
        target.removeEventListener('mousedown', onDown, capture);
        target.removeEventListener('mousemove', onMove, capture);
        target.removeEventListener('mouseup', onUp, capture);
        target.removeEventListener('contextmenu', onMenu, capture);
      }
      return held.press !== null || held.cancel ? { ...held } : null;
    },
  };
}
