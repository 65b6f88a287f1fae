import { isCaptureHotkeyEvent, type CaptureHotkeys, type HotkeyKeyEvent } from '../settings/hotkeys.ts';
import { isCopyShortcut, isSaveShortcut, isTypingTarget } from './keyTests.ts';

/** What the toolbar's keys act on, read at the moment of the key press. */
export interface ToolbarKeyTargets {
  /** A screenshot is active and no copy runs. */
  canCopy: boolean;
  /** A screenshot is active and no save runs. */
  canSave: boolean;
  captureHotkeys: CaptureHotkeys;
  copy(): void;
  save(): void;
}

/**
 * What a save key press does. A capture hotkey's combination stays with the capture, held down
 * too: its auto-repeats count as that hotkey (the recorder's combination builder gives none for a
 * repeat). Any other repeat is swallowed, so a held key saves once, not over and over.
 */
export function saveKeyAction(event: HotkeyKeyEvent, hotkeys: CaptureHotkeys): 'capture-hotkey' | 'repeat' | 'save' {
  const { key, ctrlKey, altKey, shiftKey, metaKey } = event;
  if (isCaptureHotkeyEvent({ key, ctrlKey, altKey, shiftKey, metaKey, repeat: false }, hotkeys)) return 'capture-hotkey';
  return event.repeat ? 'repeat' : 'save';
}

/**
 * The toolbar's copy and save keys (undo and redo are the canvas's), outside text fields; answers
 * whether it took the key.
 */
export function handleToolbarKey(event: KeyboardEvent, targets: ToolbarKeyTargets): boolean {
  if (isTypingTarget(event.target)) return false;
  if (isCopyShortcut(event)) {
    event.preventDefault();
    if (targets.canCopy) targets.copy();
    return true;
  }
  if (isSaveShortcut(event)) {
    const action = saveKeyAction(event, targets.captureHotkeys);
    if (action === 'capture-hotkey') return false;
    event.preventDefault();
    if (action === 'save' && targets.canSave) targets.save();
    return true;
  }
  return false;
}
