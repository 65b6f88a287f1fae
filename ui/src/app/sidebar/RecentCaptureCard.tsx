import { memo } from 'react';
import type { Screenshot } from '../screenshot.ts';
import { fullPictureSource, RecentCapturePicture } from './RecentCapturePicture.tsx';

export interface RecentCaptureCardProps {
  screenshot: Screenshot;
  onOpen(screenshot: Screenshot): void;
}

/** Drawn again only when its screenshot changes: the list re-renders with every change of the store. */
export const RecentCaptureCard = memo(function RecentCaptureCard({ screenshot, onOpen }: RecentCaptureCardProps) {
  const firstSource = screenshot.thumbnailDataUrl || fullPictureSource(screenshot);
  // Cards out of view are neither laid out nor drawn, so each slice of a long list costs little.
  return (
    <button
      type="button"
      onClick={() => onOpen(screenshot)}
      className="animate-fadeIn group relative block aspect-[16/10] w-full [content-visibility:auto] [contain-intrinsic-size:auto_160px] overflow-hidden rounded-xl border border-surface-border p-0 hover:border-accent/30"
    >
      {/* Keyed by the first choice, so a thumbnail that arrives later starts the fallbacks anew. */}
      <RecentCapturePicture key={firstSource} screenshot={screenshot} firstSource={firstSource} />
      {/* Repeats the picture's alternative text for sighted users on hover. */}
      <span aria-hidden="true" className="absolute inset-x-0 bottom-0 truncate bg-white/95 px-2.5 py-1.5 text-left text-[11px] font-semibold text-text opacity-0 transition-opacity group-hover:opacity-100">
        {screenshot.name}
      </span>
    </button>
  );
});
