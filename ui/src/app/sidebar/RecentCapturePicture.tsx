import { useState } from 'react';
import { Image } from 'lucide-react';
import type { Screenshot } from '../screenshot.ts';

export interface RecentCapturePictureProps {
  screenshot: Screenshot;
  /** The thumbnail, or the full picture when there is none. */
  firstSource: string;
}

/** Falls back from a broken thumbnail to the full picture, and from that to a placeholder. */
export function RecentCapturePicture({ screenshot, firstSource }: RecentCapturePictureProps) {
  const [source, setSource] = useState<string | null>(firstSource || null);

  const onError = () => {
    if (source !== screenshot.dataUrl && screenshot.dataUrl) setSource(screenshot.dataUrl);
    else setSource(null);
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
      alt={screenshot.name}
      onError={onError}
      draggable={false}
      className="size-full object-cover transition-transform duration-300 group-hover:scale-[1.02]"
    />
  );
}
