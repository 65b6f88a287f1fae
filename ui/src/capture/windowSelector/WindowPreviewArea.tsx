import { AppWindow } from 'lucide-react';
import { RESTORE_TO_CAPTURE_TEXT } from './minimizedWindow.ts';
import type { PreviewState } from './windowPreviews.ts';

const placeholderTexts = {
  loading: 'Capturing preview...',
  error: 'Preview unavailable',
  minimized: RESTORE_TO_CAPTURE_TEXT,
  none: 'Preview not loaded',
} as const;

export interface WindowPreviewAreaProps {
  title: string;
  preview: PreviewState | undefined;
}

/** The card's 16:10 area: the live preview fitted without cropping, or what stands in for it. */
export function WindowPreviewArea({ title, preview }: WindowPreviewAreaProps) {
  return (
    <div className="window-selector-preview flex items-center justify-center bg-surface-elevated">
      {preview?.status === 'ready' ? (
        <img src={preview.url} alt={title} draggable={false} className="size-full object-contain" />
      ) : (
        <div className="flex flex-col items-center gap-2 text-xs text-text-muted">
          <AppWindow size={22} className={preview?.status === 'loading' ? 'animate-pulse' : undefined} />
          {placeholderTexts[preview?.status ?? 'none']}
        </div>
      )}
    </div>
  );
}
