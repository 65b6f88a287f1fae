import { useWorkspaceKeys } from '../shared/inputRoad/useInputRoad.ts';
import { isRedoShortcut, isTypingTarget, isUndoShortcut } from './keyTests.ts';

export interface HistoryShortcutsInput {
  canUndo: boolean;
  canRedo: boolean;
  undo(): void;
  redo(): void;
}

/**
 * Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Meta for Ctrl alike), outside text fields. They
 * are workspace keys: they change the annotations on show.
 */
export function useHistoryShortcuts({ canUndo, canRedo, undo, redo }: HistoryShortcutsInput): void {
  useWorkspaceKeys((event) => {
    if (isTypingTarget(event.target)) return false;
    if (isUndoShortcut(event)) {
      event.preventDefault();
      if (canUndo) undo();
      return true;
    }
    if (isRedoShortcut(event)) {
      event.preventDefault();
      if (canRedo) redo();
      return true;
    }
    return false;
  });
}
