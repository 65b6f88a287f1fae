import { memo } from 'react';
import { RecentCapturePicture } from './RecentCapturePicture.tsx';
import { useNearView } from '../../shared/useNearView.ts';

export interface RecentCaptureCardProps {
  id: string;
  name: string;
  /** The thumbnail, or the full picture when there is none. */
  firstSource: string;
  /** The full picture to fall back to; empty for none. */
  fullSource: string;
  onOpen(id: string): void;
}

/**
 * Drawn again only when what it shows changes: the list re-renders with every change of the
 * store. It takes texts, not the screenshot: a card drawn once keeps its earlier properties as
 * long as it is not drawn again, and a screenshot as it arrived holds the capture's bytes.
 */
export const RecentCaptureCard = memo(function RecentCaptureCard({ id, name, firstSource, fullSource, onOpen }: RecentCaptureCardProps) {
  const { ref, near } = useNearView<HTMLButtonElement>();
  // Cards out of view are neither laid out nor drawn, so each slice of a long list costs little.
  return (
    <button
      ref={ref}
      type="button"
      onClick={() => onOpen(id)}
      className="animate-fadeIn group relative block aspect-[16/10] w-full [content-visibility:auto] [contain-intrinsic-size:auto_160px] overflow-hidden rounded-xl border border-surface-border p-0 hover:border-accent/30"
    >
      {near ? (
        <RecentCapturePicture name={name} firstSource={firstSource} fullSource={fullSource} />
      ) : (
        <div role="img" aria-label={name} data-testid="recent-capture-away" className="size-full bg-surface-elevated" />
      )}
      {/* Repeats the picture's alternative text for sighted users on hover. */}
      <span aria-hidden="true" className="absolute inset-x-0 bottom-0 truncate bg-white/95 px-2.5 py-1.5 text-left text-[11px] font-semibold text-text opacity-0 transition-opacity group-hover:opacity-100">
        {name}
      </span>
    </button>
  );
});
