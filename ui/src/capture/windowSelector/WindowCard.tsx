import type { CapturableWindow } from './capturableWindow.ts';
import { WindowPreviewArea } from './WindowPreviewArea.tsx';
import type { PreviewState } from './windowPreviews.ts';

export interface WindowCardProps {
  win: CapturableWindow;
  preview: PreviewState | undefined;
  onPick(): void;
}

export function WindowCard({ win, preview, onPick }: WindowCardProps) {
  const title = win.title.trim();
  const shown = preview?.status === 'ready' ? preview : win;
  return (
    <button
      type="button"
      onClick={onPick}
      className="tarn-card window-selector-card relative border border-surface-border bg-white text-left hover:border-accent focus-visible:border-accent focus-visible:outline-none"
    >
      <WindowPreviewArea title={title} preview={preview} />
      <span className="tarn-badge absolute top-3 right-3 bg-secondary/80 text-[11px] font-semibold text-white">
        {win.width} × {win.height}
      </span>
      <span className="tarn-card-overlay flex flex-col gap-1 bg-gradient-to-t from-secondary/90 to-transparent text-white">
        <span className="truncate text-[13px] font-semibold" title={win.title}>
          {title}
        </span>
        <span className="flex items-center gap-1.5 text-[11px] text-white/75">
          {shown.width} × {shown.height}
          <span aria-hidden="true" className="size-1 rounded-full bg-white/50" />
          {win.x}, {win.y}
        </span>
      </span>
    </button>
  );
}
