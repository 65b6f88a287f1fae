import { Clock, FolderOpen, Image, Scaling } from 'lucide-react';
import { memo } from 'react';
import { useNearView } from '../shared/useNearView.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { captureTimeText, titleCase } from './captureTimeText.ts';

export interface LibraryCardProps {
  screenshot: Screenshot;
  onOpen(id: string): void;
}

/**
 * Drawn again only when its screenshot changes, not with every slice the view adds; far out of
 * view it is neither laid out nor drawn, and lets go of its thumbnail.
 */
export const LibraryCard = memo(function LibraryCard({ screenshot, onOpen }: LibraryCardProps) {
  const { id, name, thumbnailDataUrl, captureMode, width, height, timestamp } = screenshot;
  const { ref, near } = useNearView<HTMLButtonElement>();
  return (
    <button
      ref={ref}
      type="button"
      onClick={() => onOpen(id)}
      className="tarn-card group flex flex-col items-stretch gap-0 border border-surface-border bg-white p-0 text-left [content-visibility:auto] [contain-intrinsic-size:auto_220px] hover:border-accent/30"
    >
      <div className="flex aspect-[16/10] items-center justify-center overflow-hidden bg-surface-elevated">
        {thumbnailDataUrl ? (
          near && (
          <img
            src={thumbnailDataUrl}
            alt={name}
            // A thousand cards decode only the thumbnails in view, none of them holding the others back.
            loading="lazy"
            decoding="async"
            draggable={false}
            className="size-full object-cover transition-transform duration-500 group-hover:scale-[1.03]"
          />
          )
        ) : (
          <Image size={24} className="text-text-muted" />
        )}
      </div>
      <div className="flex flex-col gap-1.5 px-3.5 py-3">
        <span className="truncate text-[13px] font-semibold text-text">{name}</span>
        <span className="flex items-center gap-1.5 text-[11px] font-semibold text-accent">
          {titleCase(captureMode ?? 'capture')}
          <FolderOpen size={12} className="text-text-muted" />
        </span>
        <span className="flex flex-wrap items-center gap-2 text-[11px] text-text-secondary">
          <span className="flex items-center gap-1">
            <Scaling size={12} />
            {width} x {height}
          </span>
          <span className="flex items-center gap-1">
            <Clock size={12} />
            {captureTimeText(timestamp)}
          </span>
        </span>
      </div>
    </button>
  );
});
