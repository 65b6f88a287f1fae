import type { CaptureHotkeys } from '../settings/hotkeys.ts';
import { isCopyShortcut, isRedoShortcut, isSaveShortcut, isTypingTarget, isUndoShortcut, saveKeyAction } from './editorShortcuts.ts';

/** What the toolbar's keys act on, read at the moment of the key press. */
export interface ToolbarKeyTargets {
  canUndo: boolean;
  canRedo: boolean;
  /** A screenshot is active and no copy runs. */
  canCopy: boolean;
  /** A screenshot is active and no save runs. */
  canSave: boolean;
  captureHotkeys: CaptureHotkeys;
  undo(): void;
  redo(): void;
  copy(): void;
  save(): void;
}

/** The toolbar's undo, redo, copy and save keys; the first test that matches ends the handling. */
export function handleToolbarKey(event: KeyboardEvent, targets: ToolbarKeyTargets): void {
  if (isTypingTarget(event.target)) return;
  if (isUndoShortcut(event)) {
    event.preventDefault();
    if (targets.canUndo) targets.undo();
  } else if (isRedoShortcut(event)) {
    event.preventDefault();
    if (targets.canRedo) targets.redo();
  } else if (isCopyShortcut(event)) {
    event.preventDefault();
    if (targets.canCopy) targets.copy();
  } else if (isSaveShortcut(event)) {
    const action = saveKeyAction(event, targets.captureHotkeys);
    if (action === 'capture-hotkey') return;
    event.preventDefault();
    if (action === 'save' && targets.canSave) targets.save();
  }
}
