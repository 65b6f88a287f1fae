import type { Screenshot } from '../app/screenshot.ts';
import type { ImagePlacement } from '../editor/placement.ts';

export interface CapturePreviewProps {
  screenshot: Screenshot;
  picture: HTMLImageElement | null;
  placement: ImagePlacement;
}

/**
 * The active screenshot's picture, scaled to fit the canvas area. It holds the place where the
 * editor's stage, with the annotations drawn over the picture, will be shown.
 */
export function CapturePreview({ screenshot, picture, placement }: CapturePreviewProps) {
  const width = screenshot.width * placement.fit;
  const height = screenshot.height * placement.fit;
  return (
    <div
      data-testid="capture-preview"
      data-annotation-count={screenshot.annotations.length}
      className="flex min-h-full items-center justify-center p-[112px]"
    >
      {picture ? (
        <img
          src={picture.src}
          alt={screenshot.name}
          draggable={false}
          style={{ width, height }}
          className="rounded bg-white shadow-[0_8px_24px_rgba(27,34,50,0.16)]"
        />
      ) : (
        <div style={{ width, height }} className="rounded bg-white shadow-[0_8px_24px_rgba(27,34,50,0.16)]" />
      )}
    </div>
  );
}
