/**
 * The web view's own Copy, run with nothing selected, does not leave the clipboard alone: it
 * takes it over with an empty entry of its own, and the text another program put there is gone.
 */

type CopyKey = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

/** The engine's key bindings for Copy: Ctrl+C and Ctrl+Insert. */
export function isEngineCopyKey(event: CopyKey): boolean {
  if (!event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return false;
  return event.key.toLowerCase() === 'c' || event.key === 'Insert';
}

/** Whether the page has text selected that a Copy would take, in a field or on the page. */
export function pageHasSelection(doc: Document = document): boolean {
  const focused = doc.activeElement;
  if (focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) {
    // A password is never copied.
    if (focused instanceof HTMLInputElement && focused.type === 'password') return false;
    // Null for a field without text (a check box, a colour); its selection is then the page's.
    const { selectionStart, selectionEnd } = textSelection(focused);
    if (selectionStart !== null && selectionEnd !== null) return selectionStart !== selectionEnd;
  }
  const selection = doc.getSelection();
  return selection !== null && !selection.isCollapsed && selection.toString() !== '';
}

function textSelection(field: HTMLInputElement | HTMLTextAreaElement): { selectionStart: number | null; selectionEnd: number | null } {
  try {
    return { selectionStart: field.selectionStart, selectionEnd: field.selectionEnd };
  } catch {
    return { selectionStart: null, selectionEnd: null };
  }
}

/** Stops a copy key press that has nothing to copy, so the clipboard keeps what it holds. */
export function stopEmptyCopy(event: KeyboardEvent, doc: Document = document): void {
  if (!event.defaultPrevented && isEngineCopyKey(event) && !pageHasSelection(doc)) event.preventDefault();
}
