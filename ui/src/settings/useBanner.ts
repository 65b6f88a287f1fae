import { useCallback, useEffect, useRef, useState } from 'react';

export interface Banner {
  text: string;
  /** Shows a message; with `clearAfterMs` it goes away after that long. */
  show(text: string, clearAfterMs?: number): void;
  clear(): void;
}

/**
 * One message at a time. A new message cancels the earlier one's timer, so a message is never
 * cut short by the timer of the one it replaced.
 */
export function useBanner(): Banner {
  const [text, setText] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const cancelTimer = () => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  };

  const show = useCallback((next: string, clearAfterMs?: number) => {
    cancelTimer();
    setText(next);
    if (clearAfterMs !== undefined) {
      timer.current = setTimeout(() => {
        timer.current = undefined;
        setText('');
      }, clearAfterMs);
    }
  }, []);

  const clear = useCallback(() => {
    cancelTimer();
    setText('');
  }, []);

  useEffect(() => cancelTimer, []);

  return { text, show, clear };
}
