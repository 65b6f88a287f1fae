import { useEffect, useLayoutEffect, useRef } from 'react';
import { isRedoShortcut, isTypingTarget, isUndoShortcut } from './keyTests.ts';

export interface HistoryShortcutsInput {
  /** Undo and redo change the annotations on show, so they act only while the workspace is shown. */
  isActiveView: boolean;
  canUndo: boolean;
  canRedo: boolean;
  undo(): void;
  redo(): void;
}

/** Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Meta for Ctrl alike), outside text fields. */
export function useHistoryShortcuts(input: HistoryShortcutsInput): void {
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { isActiveView, canUndo, canRedo, undo, redo } = latest.current;
      if (!isActiveView || isTypingTarget(event.target)) return;
      if (isUndoShortcut(event)) {
        event.preventDefault();
        if (canUndo) undo();
      } else if (isRedoShortcut(event)) {
        event.preventDefault();
        if (canRedo) redo();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
