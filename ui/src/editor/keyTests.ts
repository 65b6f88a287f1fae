const EDITABLE_SELECTOR = '[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]';

/** Whether a key press is meant for a text field: an input, a text area, a select or editable content. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  // Not every engine reports isContentEditable; the attribute, on the element or above it, decides then.
  return target.isContentEditable === true || target.closest(EDITABLE_SELECTOR) !== null;
}

type KeyLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

export function hasCommandModifier(event: KeyLike): boolean {
  return event.ctrlKey || event.metaKey;
}

export function isUndoShortcut(event: KeyLike): boolean {
  return hasCommandModifier(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === 'z';
}

export function isRedoShortcut(event: KeyLike): boolean {
  if (!hasCommandModifier(event) || event.altKey) return false;
  const key = event.key.toLowerCase();
  return (event.shiftKey && key === 'z') || key === 'y';
}

/** Shift does not matter. */
export function isCopyShortcut(event: KeyLike): boolean {
  return hasCommandModifier(event) && !event.altKey && event.key.toLowerCase() === 'c';
}

/** Shift does not matter. */
export function isSaveShortcut(event: KeyLike): boolean {
  return hasCommandModifier(event) && !event.altKey && event.key.toLowerCase() === 's';
}
