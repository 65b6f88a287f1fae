import { useEffect, useRef, useState } from 'react';
import { HexColorInput, HexColorPicker } from 'react-colorful';
import { Check, ChevronDown, Plus, X } from 'lucide-react';
import { useInputLayer } from '../shared/inputRoad/useInputRoad.ts';
import { addSavedColor, ensureHashPrefix, loadSavedColors, moveSavedColor, persistSavedColors, removeSavedColor } from './savedColors.ts';

export interface ColorPickerPopoverProps {
  value: string;
  onChange(color: string): void;
}

const caption = 'text-[10px] font-semibold uppercase tracking-[0.14em] text-text-muted';

/** The toolbar's colour button with its panel: colour square, hue bar, hex field and saved colours. */
export function ColorPickerPopover({ value, onChange }: ColorPickerPopoverProps) {
  const color = ensureHashPrefix(value);
  const [isOpen, setIsOpen] = useState(false);
  const [saved, setSaved] = useState<readonly string[]>(() => loadSavedColors());
  const [dragged, setDragged] = useState<string | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);

  // The list as read goes back at once, so storage holds its clean form; then every change.
  useEffect(() => persistSavedColors(saved), [saved]);

  useEffect(() => {
    if (!isOpen) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setIsOpen(false);
    };
    window.addEventListener('pointerdown', onPointerDown);
    return () => window.removeEventListener('pointerdown', onPointerDown);
  }, [isOpen]);
  // Open, it lies over the canvas: Escape closes it, and only it.
  useInputLayer(isOpen, (event) => {
    if (event.key !== 'Escape') return false;
    setIsOpen(false);
    return true;
  });

  const isSaved = saved.includes(color.toLowerCase());
  const endDrag = () => {
    setDragged(null);
    setDropTarget(null);
  };

  return (
    <div ref={rootRef} className="relative">
      <button
        type="button"
        // A hover title would be drawn over the open panel.
        title={isOpen ? undefined : 'Color'}
        aria-expanded={isOpen}
        onClick={() => setIsOpen((open) => !open)}
        className={`h-10 gap-2 rounded-lg border bg-surface-elevated px-2.5 transition-medium ${
          isOpen ? 'border-accent shadow-active' : 'border-surface-border hover:border-surface-border-strong hover:bg-white'
        }`}
      >
        <span className="size-6 rounded-md border border-white/90 shadow-[0_0_0_1px_rgba(0,0,0,0.08)]" style={{ backgroundColor: color }} />
        <span className="font-mono text-xs font-semibold text-text">{color.toUpperCase()}</span>
        <ChevronDown size={16} className={`text-text-muted transition-transform duration-200 ${isOpen ? 'rotate-180' : ''}`} />
      </button>
      {isOpen && (
        <div
          role="dialog"
          aria-label="Color"
          className="modern-color-picker animate-slideUp absolute right-0 top-full z-40 mt-2 flex w-[280px] flex-col gap-3.5 rounded-xl border border-surface-border bg-white p-3.5 shadow-premium"
        >
          <div className="flex items-center gap-3">
            <span className="size-9 rounded-lg border border-surface-border shadow-sm" style={{ backgroundColor: color }} />
            <div className="flex flex-col">
              <span className={caption}>Selected</span>
              <span className="font-mono text-[13px] font-semibold">{color.toUpperCase()}</span>
            </div>
          </div>
          <div className="rounded-lg border border-surface-border bg-white p-3">
            <HexColorPicker color={color} onChange={onChange} />
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor="toolbar-color-input" className={caption}>
              Hex Value
            </label>
            <HexColorInput
              id="toolbar-color-input"
              prefixed
              spellCheck={false}
              color={color}
              onChange={onChange}
              className="h-10 w-full rounded-lg border border-surface-border bg-surface-elevated px-3 font-mono text-[13px] font-semibold uppercase outline-none focus:border-accent focus:bg-white"
            />
          </div>
          <div className="flex flex-col gap-2">
            <div className="flex items-center justify-between">
              <div className="flex flex-col">
                <span className={caption}>Saved Colors</span>
                <span className="text-[10px] font-semibold text-text-muted">Drag to reorder</span>
              </div>
              <button
                type="button"
                disabled={isSaved}
                title={isSaved ? 'Color already saved' : 'Save current color'}
                onClick={() => setSaved((list) => addSavedColor(list, color))}
                className={`h-8 gap-1 rounded-md border px-2.5 text-[10px] font-semibold ${
                  isSaved
                    ? 'cursor-default border-accent/20 bg-accent/8 text-accent'
                    : 'border-surface-border bg-surface-elevated text-text-secondary hover:border-surface-border-strong hover:bg-white hover:text-text'
                }`}
              >
                {isSaved ? <Check size={12} /> : <Plus size={12} />}
                {isSaved ? 'Saved' : 'Save'}
              </button>
            </div>
            {saved.length === 0 ? (
              <p className="m-0 rounded-lg border border-dashed border-surface-border bg-white px-2.5 py-3 text-[11px] font-semibold text-text-muted">
                Save colors you use often and they will show up here.
              </p>
            ) : (
              <ul className="m-0 flex list-none flex-wrap gap-2 p-0">
                {saved.map((entry, index) => (
                  <li
                    key={`${entry}-${index}`}
                    draggable
                    className={`saved-preset-squircle group relative size-8 ${dragged === entry ? 'dragging is-dragging' : ''} ${
                      dropTarget === entry ? 'drop-target is-drop-target' : ''
                    }`}
                    onDragStart={() => {
                      setDragged(entry);
                      setDropTarget(entry);
                    }}
                    onDragEnter={(event) => {
                      if (dragged === null) return;
                      event.preventDefault();
                      setDropTarget(entry);
                    }}
                    onDragOver={(event) => {
                      if (dragged === null) return;
                      event.preventDefault();
                      setDropTarget(entry);
                    }}
                    onDrop={(event) => {
                      if (dragged === null) return;
                      event.preventDefault();
                      setSaved((list) => moveSavedColor(list, dragged, entry));
                      endDrag();
                    }}
                    onDragEnd={endDrag}
                  >
                    <button
                      type="button"
                      title={entry.toUpperCase()}
                      aria-label={entry.toUpperCase()}
                      onClick={() => onChange(entry)}
                      className={`size-full rounded-md border p-0 shadow-sm transition-medium ${
                        entry === color.toLowerCase()
                          ? 'scale-[1.04] border-accent shadow-[0_0_0_1px_#bc202640]'
                          : 'border-white/80 shadow-[0_0_0_1px_rgba(0,0,0,0.05)] hover:scale-[1.06] hover:shadow-[0_0_0_1px_rgba(0,0,0,0.1)]'
                      }`}
                      style={{ backgroundColor: entry }}
                    />
                    <button
                      type="button"
                      title={`Remove ${entry.toUpperCase()}`}
                      aria-label={`Remove ${entry.toUpperCase()}`}
                      onClick={(event) => {
                        event.stopPropagation();
                        setSaved((list) => removeSavedColor(list, entry));
                      }}
                      className="absolute -right-1.5 -top-1.5 z-10 size-[18px] min-h-0 scale-90 rounded-full border border-surface-border bg-white p-0 text-text-muted opacity-0 shadow-sm group-hover:scale-100 group-hover:opacity-100 hover:border-error/20 hover:text-error focus:opacity-100"
                    >
                      <X size={10} />
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
