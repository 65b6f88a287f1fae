import { useId, useRef } from 'react';
import { useInputLayer } from '../../shared/inputRoad/useInputRoad.ts';
import { AppWindow, RefreshCw, X } from 'lucide-react';
import { WindowCard } from './WindowCard.tsx';
import { footerLine, headerLine } from './windowSelectorTexts.ts';
import { useWindowSelector } from './useWindowSelector.ts';

export interface WindowSelectorProps {
  isOpen: boolean;
  onClose(): void;
  onSelect(windowId: number): void;
}

const PLACEHOLDER_CARDS = 6;

/** The window picker: the capturable windows with live previews of the first ones. */
export function WindowSelector({ isOpen, onClose, onSelect }: WindowSelectorProps) {
  const { windows, previews, isLoadingList, isLoadingPreviews, refresh } = useWindowSelector(isOpen);
  const titleId = useId();

  const backdrop = useRef<HTMLDivElement>(null);
  // It covers the whole window: Escape is its own, other keys press its buttons, and nothing reaches the canvas.
  useInputLayer(
    isOpen,
    (event) => {
      if (event.key !== 'Escape') return false;
      onClose();
      return true;
    },
    () => backdrop.current,
  );

  if (!isOpen) return null;

  return (
    <div
      ref={backdrop}
      className="fixed inset-0 z-50 flex items-center justify-center backdrop-blur-md"
      style={{ backgroundColor: 'rgb(7 11 20 / 0.82)' }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="tarn-panel flex max-h-[calc(100%-80px)] w-[calc(100%-80px)] max-w-[1280px] flex-col overflow-hidden bg-white"
        style={{ height: 'calc(100% - 80px)' }}
      >
        <header className="tarn-panel-header flex items-center justify-between border-b border-surface-border">
          <div>
            <h2 id={titleId} className="flex items-center gap-2 text-base font-semibold text-text">
              <AppWindow size={18} className="text-accent" />
              Select a window
            </h2>
            <p className="mt-1 text-xs text-text-secondary">{headerLine(windows.length, isLoadingList, isLoadingPreviews)}</p>
          </div>
          <div className="flex items-center gap-2">
            <button type="button" onClick={refresh} disabled={isLoadingList} className="border border-surface-border text-xs font-semibold text-text">
              <RefreshCw size={14} className={isLoadingList ? 'animate-spin' : undefined} />
              Refresh
            </button>
            <button type="button" aria-label="Close window selector" onClick={onClose} className="tarn-icon-button text-text-muted hover:bg-surface-hover">
              <X size={18} />
            </button>
          </div>
        </header>
        <div className="tarn-panel-body min-h-0 flex-1 overflow-y-auto">
          {windows.length > 0 ? (
            <div className="window-selector-grid">
              {windows.map((win) => (
                <WindowCard
                  key={win.id}
                  win={win}
                  preview={previews.get(win.id)}
                  onPick={() => {
                    onSelect(win.id);
                    onClose();
                  }}
                />
              ))}
            </div>
          ) : isLoadingList ? (
            <div className="window-selector-grid" aria-hidden="true">
              {Array.from({ length: PLACEHOLDER_CARDS }, (_, i) => (
                <div key={i} className="tarn-card border border-surface-border">
                  <div className="window-selector-preview animate-pulse bg-surface-hover" />
                </div>
              ))}
            </div>
          ) : (
            <div className="flex h-full flex-col items-center justify-center gap-2 text-center">
              <AppWindow size={28} className="text-text-muted" />
              <p className="text-sm font-semibold text-text">No capturable windows found</p>
              <p className="text-xs text-text-secondary">Open a window or refresh after changing desktop spaces.</p>
            </div>
          )}
        </div>
        <footer className="tarn-panel-footer flex items-center justify-between border-t border-surface-border">
          <span className="text-xs text-text-secondary">{footerLine(windows.length)}</span>
          <button type="button" onClick={onClose} className="border border-surface-border text-xs font-semibold text-text">
            Cancel
          </button>
        </footer>
      </div>
    </div>
  );
}
