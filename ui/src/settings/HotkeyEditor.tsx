import { useEffect, useRef, useState } from 'react';
import { CircleAlert, Plus, X } from 'lucide-react';
import { captureModeTitles, type CaptureMode } from './captureMode.ts';
import { findHotkeyConflict, formatHotkey, hotkeyFromKeyEvent, isPlatformKey, type CaptureHotkeys } from './hotkeys.ts';
import { shortcutFailureText, type ShortcutFailure } from './shortcutFailures.ts';
import { holdShortcutPause } from './shortcutPause.ts';

export interface HotkeyEditorProps {
  mode: CaptureMode;
  bindings: readonly string[];
  /** Every mode's bindings of the unsaved copy, for the conflict test. */
  hotkeys: CaptureHotkeys;
  onChange(bindings: string[]): void;
  /** This mode's stored shortcuts that the back end could not register. */
  failures?: readonly ShortcutFailure[];
}

/** One capture mode's shortcut list: record new combinations, remove all but the last. */
export function HotkeyEditor({ mode, bindings, hotkeys, onChange, failures = [] }: HotkeyEditorProps) {
  const [recording, setRecording] = useState(false);
  const [message, setMessage] = useState('');
  // Held Super or Hyper, which the engine may not flag on the next key's press.
  const platformKeyHeld = useRef(false);

  // While recording, a combination that is already a global shortcut must reach the page
  // rather than start a capture. Every way out ends it: a recorded key, Escape, a click
  // anywhere else (Save among them), the window losing focus (closed to the tray, or left for
  // another), and the editor going away with the view.
  useEffect(() => {
    if (!recording) return;
    const release = holdShortcutPause();
    const stop = () => {
      setRecording(false);
      release();
    };
    // Another editor's Add shortcut starts its own recording beside this one.
    const onPointerDown = (event: PointerEvent) => {
      if (event.target instanceof Element && event.target.closest('[data-records-shortcut]')) return;
      stop();
    };
    const onHidden = () => {
      if (document.visibilityState === 'hidden') stop();
    };
    window.addEventListener('blur', stop);
    window.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('visibilitychange', onHidden);
    return () => {
      window.removeEventListener('blur', stop);
      window.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('visibilitychange', onHidden);
      release();
    };
  }, [recording]);

  useEffect(() => {
    if (!recording) return;
    // Capture phase on the window: the press is taken before any other handler of the page sees it.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (isPlatformKey(event)) platformKeyHeld.current = true;
      if (event.key === 'Escape') {
        setRecording(false);
        setMessage('');
        return;
      }
      const binding = hotkeyFromKeyEvent(event, platformKeyHeld.current);
      if (binding === undefined) return;
      setRecording(false);
      if (bindings.includes(binding)) {
        setMessage('That shortcut is already assigned to this capture mode.');
        return;
      }
      const conflict = findHotkeyConflict(binding, hotkeys, mode);
      if (conflict) {
        setMessage(`Already used for ${captureModeTitles[conflict.mode]} (${formatHotkey(conflict.binding)}).`);
        return;
      }
      setMessage('');
      onChange([...bindings, binding]);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (isPlatformKey(event)) platformKeyHeld.current = false;
    };
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keyup', onKeyUp, true);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('keyup', onKeyUp, true);
      platformKeyHeld.current = false;
    };
  }, [recording, bindings, hotkeys, mode, onChange]);

  const startRecording = () => {
    setMessage('');
    setRecording(true);
  };

  const remove = (index: number) => {
    if (bindings.length <= 1) {
      setMessage('Each capture mode needs at least one shortcut.');
      return;
    }
    setMessage('');
    onChange(bindings.filter((_, i) => i !== index));
  };

  const title = captureModeTitles[mode];
  return (
    <div role="group" aria-label={title} className="flex flex-col gap-3 rounded-xl border border-surface-border bg-white p-4">
      <div className="flex items-start justify-between gap-4">
        <div className="min-w-0">
          <div className="text-sm font-semibold text-text">{title}</div>
          <div className="text-xs text-text-muted">Add multiple key combinations for the same capture type.</div>
        </div>
        <button
          type="button"
          disabled={recording}
          data-records-shortcut=""
          onClick={startRecording}
          className={`shrink-0 border px-3 text-xs font-semibold ${
            recording
              ? 'border-accent/30 bg-accent-ultra-light text-accent disabled:opacity-100'
              : 'border-surface-border bg-white text-text-secondary hover:border-primary'
          }`}
        >
          <Plus size={14} />
          {recording ? 'Press keys…' : 'Add shortcut'}
        </button>
      </div>
      <ul className="m-0 flex list-none flex-wrap gap-2 p-0">
        {bindings.map((binding, index) => {
          const shown = formatHotkey(binding);
          const failed = failures.some((failure) => failure.shortcut === binding);
          return (
            // The same binding may stand twice, so the position is part of the key.
            <li
              key={`${index}:${binding}`}
              data-failed={failed || undefined}
              className={`flex items-center gap-1 rounded-lg border py-1 pr-1 pl-2.5 font-mono text-xs font-semibold ${
                failed ? 'border-error/40 bg-error/10 text-error' : 'border-surface-border bg-surface-elevated text-text'
              }`}
            >
              {failed && <CircleAlert size={12} aria-label="Not registered" className="shrink-0" />}
              {shown}
              <button
                type="button"
                aria-label={`Remove ${shown}`}
                onClick={() => remove(index)}
                className="size-5 min-h-0 rounded-md p-0 text-text-muted hover:bg-surface-hover hover:text-error"
              >
                <X size={12} />
              </button>
            </li>
          );
        })}
      </ul>
      {failures.length > 0 && (
        <div className="flex flex-col gap-1">
          {failures.map((failure, index) => (
            <p key={`${index}:${failure.shortcut}`} className="m-0 text-xs text-error">
              {shortcutFailureText(failure)}
            </p>
          ))}
        </div>
      )}
      {recording && <p className="m-0 text-xs text-accent">Press a key combination now. Esc cancels.</p>}
      {message && (
        <p role="alert" className="m-0 text-xs font-semibold text-error">
          {message}
        </p>
      )}
    </div>
  );
}
