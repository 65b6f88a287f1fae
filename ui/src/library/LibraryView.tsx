import { FolderOpen, Plus } from 'lucide-react';
import { useCallback, useMemo, useRef } from 'react';
import { useRenderedCount } from '../shared/useRenderedCount.ts';
import { useApp } from '../shared/store/useApp.ts';
import { LibraryCard } from './LibraryCard.tsx';

export interface LibraryViewProps {
  onOpenScreenshot(id: string): void;
  onStartCapture(): void;
}

/** Every saved screenshot, newest first, to reopen in the workspace. */
export function LibraryView({ onOpenScreenshot, onStartCapture }: LibraryViewProps) {
  const { screenshots } = useApp();
  // A stable sort: equal times keep the list order.
  const sorted = useMemo(() => [...screenshots].sort((a, b) => b.timestamp - a.timestamp), [screenshots]);
  // Thousands of cards built at once held the view for seconds: a first slice shows at once, the
  // rest follow a slice per turn of the event loop.
  const rendered = useRenderedCount(sorted.length);
  const open = useRef(onOpenScreenshot);
  open.current = onOpenScreenshot;
  const openCard = useCallback((id: string) => open.current(id), []);

  if (sorted.length === 0) {
    return (
      <section aria-label="Library" className="flex min-h-0 flex-1 items-center justify-center p-8">
        <div className="tarn-card flex max-w-sm flex-col items-center gap-3 border border-surface-border bg-white p-8 text-center">
          <FolderOpen size={28} className="text-text-muted" />
          <h2 className="text-base font-semibold text-text">Library is empty</h2>
          <p className="text-sm text-text-secondary">Captured screenshots will appear here automatically.</p>
          <button type="button" onClick={onStartCapture} className="tarn-control tarn-control-dark text-xs font-semibold">
            Start capture
          </button>
        </div>
      </section>
    );
  }

  const count = sorted.length;
  return (
    <section aria-label="Library" className="flex min-h-0 flex-1 flex-col overflow-y-auto p-8">
      <header className="mb-6 flex items-center justify-between">
        <div>
          <h2 className="text-lg font-semibold text-text">Saved Screenshots</h2>
          <p className="text-sm text-text-secondary">{`${count} ${count === 1 ? 'item' : 'items'} ready to reopen.`}</p>
        </div>
        <button type="button" onClick={onStartCapture} className="tarn-control tarn-control-dark text-xs font-semibold">
          <Plus size={14} />
          New Capture
        </button>
      </header>
      <div className="grid gap-4" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(220px, 1fr))' }}>
        {sorted.slice(0, rendered).map((screenshot) => (
          <LibraryCard key={screenshot.id} screenshot={screenshot} onOpen={openCard} />
        ))}
      </div>
    </section>
  );
}
