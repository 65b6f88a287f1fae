/** Whether a key press is meant for a text field: an input, a text area, a select or editable content. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable;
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
