import { useCallback, useEffect, useRef, useState } from 'react';

/** A success reads as one; everything else is something the user has to look at. */
export type BannerTone = 'success' | 'problem';

export interface Banner {
  text: string;
  tone: BannerTone;
  /** Shows a message; with `clearAfterMs` it goes away after that long. */
  show(text: string, clearAfterMs?: number, tone?: BannerTone): void;
  clear(): void;
}

/**
 * One message at a time. A new message cancels the earlier one's timer, so a message is never
 * cut short by the timer of the one it replaced.
 */
export function useBanner(): Banner {
  const [text, setText] = useState('');
  const [tone, setTone] = useState<BannerTone>('problem');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const cancelTimer = () => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  };

  const show = useCallback((next: string, clearAfterMs?: number, nextTone: BannerTone = 'problem') => {
    cancelTimer();
    setText(next);
    setTone(nextTone);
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

  return { text, tone, show, clear };
}
