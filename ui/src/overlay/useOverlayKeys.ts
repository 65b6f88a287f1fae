import { useEffect } from 'react';
import { isCopyShortcut, isTypingTarget } from '../editor/keyTests.ts';

/** The keys an overlay window takes whatever has the focus: Escape cancels, the web view's copy is kept off. */
export function useOverlayKeys(cancel: () => void): void {
  useEffect(() => {
    // Escape cancels at any time, whatever has the focus; its default action is left alone.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') cancel();
      // The web view's own copy, of a page with nothing selected, would replace what the user
      // had on the clipboard with an empty entry; only the quick editor's Copy writes it.
      if (isCopyShortcut(event) && !isTypingTarget(event.target)) event.preventDefault();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
