import { useState } from 'react';
import { Image } from 'lucide-react';
import type { Screenshot } from '../../shared/screenshot.ts';
import { isLargePicture } from '../../shared/pictureDecode.ts';

/** The full picture to show in place of a thumbnail; none for a large one, which a picture element would decode whole. */
export function fullPictureSource(screenshot: Screenshot): string {
  return isLargePicture(screenshot) ? '' : screenshot.dataUrl;
}

export interface RecentCapturePictureProps {
  /** The picture's alternative text: the screenshot's name. */
  name: string;
  /** The thumbnail, or the full picture when there is none. */
  firstSource: string;
  /** The full picture, tried when the thumbnail cannot be shown; empty for none. */
  fullSource: string;
}

/**
 * Falls back from a broken thumbnail to the full picture, and from that to a placeholder. A new
 * first choice (a thumbnail renewed after an edit) starts the fallbacks anew on the same picture
 * element, which shows the old picture until the new one is decoded: a new element would be laid
 * out empty first, and the page repaints its whole row around it.
 */
export function RecentCapturePicture({ name, firstSource, fullSource }: RecentCapturePictureProps) {
  const [tried, setTried] = useState({ first: firstSource, source: firstSource || null });
  if (tried.first !== firstSource) setTried({ first: firstSource, source: firstSource || null });
  const source = tried.first === firstSource ? tried.source : firstSource || null;

  const onError = () => {
    const next = source !== fullSource && fullSource ? fullSource : null;
    setTried({ first: firstSource, source: next });
  };

  if (!source) {
    return (
      <div data-testid="recent-capture-placeholder" className="flex size-full items-center justify-center bg-surface-elevated">
        <Image size={20} className="text-text-muted" />
      </div>
    );
  }
  return (
    <img
      src={source}
      alt={name}
      onError={onError}
      loading="lazy"
      decoding="async"
      draggable={false}
      className="size-full object-cover transition-transform duration-300 group-hover:scale-[1.02]"
    />
  );
}
