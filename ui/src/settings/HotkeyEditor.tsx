import { useEffect, useState } from 'react';
import { Plus, X } from 'lucide-react';
import { captureModeTitles, type CaptureMode } from './captureMode.ts';
import { findHotkeyConflict, formatHotkey, hotkeyFromKeyEvent, type CaptureHotkeys } from './hotkeys.ts';

export interface HotkeyEditorProps {
  mode: CaptureMode;
  bindings: readonly string[];
  /** Every mode's bindings of the unsaved copy, for the conflict test. */
  hotkeys: CaptureHotkeys;
  onChange(bindings: string[]): void;
}

/** One capture mode's shortcut list: record new combinations, remove all but the last. */
export function HotkeyEditor({ mode, bindings, hotkeys, onChange }: HotkeyEditorProps) {
  const [recording, setRecording] = useState(false);
  const [message, setMessage] = useState('');

  useEffect(() => {
    if (!recording) return;
    // Capture phase on the window: the press is taken before any other handler of the page sees it.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.key === 'Escape') {
        setRecording(false);
        setMessage('');
        return;
      }
      const binding = hotkeyFromKeyEvent(event);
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
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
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
          return (
            // The same binding may stand twice, so the position is part of the key.
            <li
              key={`${index}:${binding}`}
              className="flex items-center gap-1 rounded-lg border border-surface-border bg-surface-elevated py-1 pr-1 pl-2.5 font-mono text-xs font-semibold text-text"
            >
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
      {recording && <p className="m-0 text-xs text-accent">Press a key combination now. Esc cancels.</p>}
      {message && (
        <p role="alert" className="m-0 text-xs font-semibold text-error">
          {message}
        </p>
      )}
    </div>
  );
}
