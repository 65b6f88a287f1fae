import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { FolderOpen, Plus, Settings } from 'lucide-react';
import { invoke } from '../../bridge/index.ts';
import { captureModeOptions } from '../../settings/captureModeOptions.ts';
import { defaultCaptureHotkeys, hotkeysFromSettings } from '../../settings/hotkeys.ts';
import { SETTINGS_SAVED_EVENT } from '../../settings/useCaptureHotkeys.ts';
import { useApp } from '../../shared/store/useApp.ts';
import { CaptureModeButton } from './CaptureModeButton.tsx';
import { RecentCaptureCard } from './RecentCaptureCard.tsx';
import { fullPictureSource } from './RecentCapturePicture.tsx';
import { SidebarSection } from './SidebarSection.tsx';
import { useRenderedCount } from '../../shared/useRenderedCount.ts';
import type { Screenshot } from '../../shared/screenshot.ts';

export interface CaptureSidebarProps {
  onOpenSettings(): void;
  onOpenLibrary(): void;
  onOpenWorkspace?: () => void;
  isLibraryOpen?: boolean;
}

const switchButton = 'flex-1 gap-1.5 rounded-lg px-3 py-2 text-xs font-semibold';

/**
 * What each Recent card shows, apart from the records: a card keeps what it was drawn with, and
 * a record as it arrived holds the capture's bytes.
 */
function useRecentCards(screenshots: readonly Screenshot[]) {
  return useMemo(
    () =>
      screenshots.map((screenshot) => ({
        id: screenshot.id,
        name: screenshot.name,
        firstSource: screenshot.thumbnailDataUrl || fullPictureSource(screenshot),
        fullSource: fullPictureSource(screenshot),
      })),
    [screenshots],
  );
}

/** Chooses the capture mode, lists recent captures, and switches to the library and settings. */
export function CaptureSidebar({ onOpenSettings, onOpenLibrary, onOpenWorkspace, isLibraryOpen = false }: CaptureSidebarProps) {
  const { captureMode, setCaptureMode, screenshots, setActiveScreenshot } = useApp();
  // Reloaded after every settings save, so the tooltips show the saved shortcuts.
  const [hotkeys, setHotkeys] = useState(defaultCaptureHotkeys);
  const options = useMemo(() => captureModeOptions(hotkeys), [hotkeys]);
  const rendered = useRenderedCount(screenshots.length);
  const cards = useRecentCards(screenshots);
  // Read when a card is clicked, so the cards need not be drawn again whenever the list changes.
  const latest = useRef(screenshots);
  latest.current = screenshots;
  const openRecent = useCallback(
    (id: string) => {
      const screenshot = latest.current.find((entry) => entry.id === id);
      if (!screenshot) return;
      onOpenWorkspace?.();
      setActiveScreenshot(screenshot);
    },
    [onOpenWorkspace, setActiveScreenshot],
  );

  useEffect(() => {
    let mounted = true;
    const load = () => {
      invoke('get_settings').then(
        (settings) => mounted && setHotkeys(hotkeysFromSettings(settings)),
        (error: unknown) => console.warn('Failed to load capture hotkeys for sidebar:', error),
      );
    };
    load();
    window.addEventListener(SETTINGS_SAVED_EVENT, load);
    return () => {
      mounted = false;
      window.removeEventListener(SETTINGS_SAVED_EVENT, load);
    };
  }, []);

  return (
    <aside aria-label="Capture sidebar" className="flex w-[304px] shrink-0 flex-col border-r border-surface-border bg-surface">
      <div className="min-h-0 flex-1 overflow-y-auto px-6 pt-6 pb-4">
        <SidebarSection title="Capture">
          {options.map((option) => (
            <CaptureModeButton
              key={option.mode}
              option={option}
              isActive={!isLibraryOpen && option.mode === captureMode}
              onClick={() => {
                onOpenWorkspace?.();
                setCaptureMode(option.mode);
              }}
            />
          ))}
        </SidebarSection>
        <SidebarSection
          title="Recent"
          count={screenshots.length}
          action={
            <button
              type="button"
              className="tarn-tool-button text-text-muted hover:bg-surface-hover hover:text-secondary"
              title="New Capture"
              aria-label="New Capture"
              onClick={() => {
                onOpenWorkspace?.();
                setActiveScreenshot(null);
              }}
            >
              <Plus size={14} />
            </button>
          }
        >
          {screenshots.length === 0 ? (
            <p className="py-4 text-center text-xs text-text-muted">Recent captures will appear here.</p>
          ) : (
            <div className="flex flex-col gap-2.5">
              {cards.slice(0, rendered).map((card) => (
                <RecentCaptureCard key={card.id} {...card} onOpen={openRecent} />
              ))}
            </div>
          )}
        </SidebarSection>
      </div>
      <div className="border-t border-surface-border px-6 py-4">
        <div className="flex gap-1 rounded-xl bg-surface-elevated p-1">
          <button
            type="button"
            title="Library"
            aria-pressed={isLibraryOpen}
            onClick={onOpenLibrary}
            className={`${switchButton} ${isLibraryOpen ? 'bg-white text-accent shadow-sm' : 'text-text-secondary hover:text-text'}`}
          >
            <FolderOpen size={14} />
            Library
          </button>
          <button type="button" title="Settings" onClick={onOpenSettings} className={`${switchButton} text-text-secondary hover:text-text`}>
            <Settings size={14} />
            Settings
          </button>
        </div>
      </div>
    </aside>
  );
}
