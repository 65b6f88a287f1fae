import { useCallback, useEffect, useRef } from 'react';
import { useApp } from '../app/store/useApp.ts';
import { CaptureButton } from '../capture/CaptureButton.tsx';
import { CaptureEmptyState } from '../capture/CaptureEmptyState.tsx';
import { CaptureStatus } from '../capture/CaptureStatus.tsx';
import { RegionSelectionListener } from '../capture/RegionSelectionListener.tsx';
import { ScrollTargetListener } from '../capture/ScrollTargetListener.tsx';
import { useCaptureFlow } from '../capture/useCaptureFlow.ts';
import { WindowSelector } from '../capture/windowSelector/WindowSelector.tsx';
import { getImageDimensions } from '../editor/placement.ts';
import { CapturePreview } from './CapturePreview.tsx';
import { ScreenshotStatus } from './ScreenshotStatus.tsx';
import { useElementSize } from './useElementSize.ts';
import { usePictureLoad } from './usePictureLoad.ts';

export interface WorkspaceCanvasProps {
  /** True while the workspace is the visible view. */
  isActiveView: boolean;
}

const dotGrid = {
  backgroundColor: 'var(--color-surface-elevated)',
  backgroundImage: 'radial-gradient(circle at 1px 1px, rgba(27, 34, 50, 0.06) 1px, transparent 0)',
  backgroundSize: '28px 28px',
};

const floatingBar = 'rounded-lg border border-surface-border bg-white/95 p-1 shadow-sm backdrop-blur-xl';

/** The workspace's canvas area: the active screenshot, the capture controls and the capture machinery. */
export function WorkspaceCanvas({ isActiveView }: WorkspaceCanvasProps) {
  const { activeScreenshot, annotations, captureMode, addScreenshot, updateScreenshotThumbnail, setCaptureMode, setStageRef } =
    useApp();
  const [areaRef, dimensions] = useElementSize<HTMLDivElement>();
  const picture = usePictureLoad(activeScreenshot);
  // The editor's stage is published through this reference; it designates nothing until the stage exists.
  const stageRef = useRef<unknown>(null);
  const activeId = activeScreenshot?.id;
  useEffect(() => setStageRef(stageRef), [setStageRef, activeId]);
  // No drag or transform runs before the editor's stage is in place.
  const isInteractionLocked = useCallback(() => false, []);

  const flow = useCaptureFlow({
    isActiveView,
    stageRef,
    image: picture,
    dimensions,
    activeScreenshot,
    annotations,
    captureMode,
    isInteractionLocked,
    addScreenshot,
    updateScreenshotThumbnail,
    setCaptureMode,
  });
  const { setShowWindowSelector } = flow;
  const closeWindowSelector = useCallback(() => setShowWindowSelector(false), [setShowWindowSelector]);

  const placement = activeScreenshot && getImageDimensions(activeScreenshot.width, activeScreenshot.height, dimensions);

  return (
    <div ref={areaRef} className="relative min-h-0 flex-1 overflow-auto" style={dotGrid}>
      {activeScreenshot && placement ? (
        <>
          <div className="pointer-events-none sticky top-4 z-10 h-0 px-5 animate-slideUp">
            <div className="pointer-events-auto flex justify-end">
              {/* The editor's zoom controls and a divider go before the capture button. */}
              <div className={`flex items-center gap-0.5 ${floatingBar}`}>
                <CaptureButton captureMode={captureMode} onCapture={flow.handleCapture} />
              </div>
            </div>
          </div>
          <CapturePreview screenshot={activeScreenshot} picture={picture} placement={placement} />
        </>
      ) : (
        <CaptureEmptyState captureMode={captureMode} onCapture={flow.handleCapture} />
      )}
      <div role="status" className={`absolute bottom-8 left-1/2 z-20 -translate-x-1/2 animate-slideUp ${floatingBar}`}>
        {activeScreenshot && placement ? (
          <ScreenshotStatus screenshot={activeScreenshot} zoom={placement.fit} />
        ) : (
          <CaptureStatus captureMode={captureMode} />
        )}
      </div>
      <WindowSelector isOpen={flow.showWindowSelector} onClose={closeWindowSelector} onSelect={flow.handleWindowSelect} />
      <RegionSelectionListener />
      <ScrollTargetListener />
    </div>
  );
}
