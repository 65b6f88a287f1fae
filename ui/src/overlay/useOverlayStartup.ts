import { useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge/index.ts';
import { createSubscriptions } from '../shared/subscriptions.ts';
import { loadCaptureSettings } from '../settings/appSettings.ts';
import { backgroundFrom, NO_BACKGROUND, type OverlayBackground } from './overlayBackground.ts';
import { rememberOverlaySession } from './overlaySession.ts';
import { OVERLAY_SCREENSHOT_READY_EVENT } from './overlayEvents.ts';
import type { ScreenPoint, Size } from './overlayGeometry.ts';
import type { SelectionMode } from './selectionMode.ts';

const SCREENSHOT_ATTEMPTS = 12;
const SCREENSHOT_RETRY_MS = 120;
const PLACE_ATTEMPTS = 12;
const PLACE_RETRY_MS = 50;

export interface OverlayStartup {
  mode: SelectionMode;
  elementDetection: boolean;
  /** This overlay's size in screen pixels; 0 × 0 until the back end has told it. */
  size: Size;
  /** Screen point of the overlay's top-left pixel. */
  offset: ScreenPoint;
  /** Presses count only once the place is known. */
  isReady: boolean;
  /** The settings and the mode have been asked (answered or not): `mode` and `elementDetection` are final. */
  modeKnown: boolean;
  background: OverlayBackground;
}

interface Place {
  size: Size;
  offset: ScreenPoint;
}

const UNKNOWN_PLACE: Place = { size: { width: 0, height: 0 }, offset: { x: 0, y: 0 } };

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const numberOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function placeFrom(answer: unknown): Place {
  const info = (typeof answer === 'object' && answer !== null ? answer : {}) as Record<string, unknown>;
  return {
    size: { width: numberOf(info.width), height: numberOf(info.height) },
    offset: { x: numberOf(info.screenOffsetX), y: numberOf(info.screenOffsetY) },
  };
}

/** One screenshot request with its retries; an answer no longer wanted is dropped. */
async function fetchScreenshot(isWanted: () => boolean, apply: (answer: unknown) => void): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    let answer: unknown;
    try {
      answer = await invoke('get_overlay_screenshot');
    } catch (error) {
      if (isWanted() && attempt < SCREENSHOT_ATTEMPTS) {
        await sleep(SCREENSHOT_RETRY_MS);
        continue;
      }
      console.error('Failed to get overlay screenshot:', error);
      return;
    }
    if (isWanted()) apply(answer);
    return;
  }
}

/** The place is asked until it is known; a place answer is taken as it is, even with a zero size. */
async function fetchPlace(hasEnded: () => boolean, apply: (answer: unknown) => void): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    let answer: unknown;
    try {
      answer = await invoke('get_overlay_window_info');
    } catch (error) {
      if (attempt === PLACE_ATTEMPTS || hasEnded()) {
        console.error('Failed to get overlay metadata:', error);
        return;
      }
      await sleep(PLACE_RETRY_MS);
      continue;
    }
    if (!hasEnded()) apply(answer);
    return;
  }
}

/**
 * What an overlay page learns from the back end when it opens: the settings and the mode, its
 * frozen screenshot and its place on the screen; it reports ready once placed.
 */
export function useOverlayStartup(): OverlayStartup {
  const [mode, setMode] = useState<SelectionMode>('region');
  const [elementDetection, setElementDetection] = useState(false);
  const [modeKnown, setModeKnown] = useState(false);
  const [place, setPlace] = useState(UNKNOWN_PLACE);
  const [background, setBackground] = useState(NO_BACKGROUND);
  const acknowledged = useRef(false);

  useEffect(() => {
    let ended = false;
    void (async () => {
      const settings = await loadCaptureSettings();
      if (ended) return;
      setElementDetection(settings.windowsElementDetectionEnabled);
      try {
        const answer = await invoke('get_overlay_mode');
        if (ended) return;
        if (answer === 'scrolling') setMode('scrolling');
      } catch (error) {
        console.error('Failed to get overlay mode:', error);
      }
      if (!ended) setModeKnown(true);
    })();
    return () => {
      ended = true;
    };
  }, []);

  // Scrolling mode shows the frozen picture too: without a compositing window manager a
  // transparent overlay shows black, not the windows beneath it, and the user could not see
  // which window to click.
  useEffect(() => {
    let ended = false;
    const isWanted = () => !ended;
    const apply = (answer: unknown) => setBackground((previous) => backgroundFrom(answer, previous));
    // Each event starts a chain of its own; the last answer to arrive stands.
    const startChain = () => void fetchScreenshot(isWanted, apply);
    startChain();
    const subscriptions = createSubscriptions();
    subscriptions
      .add(OVERLAY_SCREENSHOT_READY_EVENT, startChain)
      .catch((error: unknown) => console.error('Failed to listen for overlay-screenshot-ready:', error));
    return () => {
      ended = true;
      subscriptions.close();
    };
  }, []);

  useEffect(() => {
    let ended = false;
    void fetchPlace(
      () => ended,
      (answer) => {
        rememberOverlaySession(answer);
        setPlace(placeFrom(answer));
      },
    );
    return () => {
      ended = true;
    };
  }, []);

  const isReady = place.size.width > 0 && place.size.height > 0;

  useEffect(() => {
    if (!isReady || acknowledged.current) return;
    acknowledged.current = true;
    // Sent once: a refusal (the session has ended, say) only keeps hover detection from starting.
    invoke('overlay_window_ready').catch((error: unknown) => {
      console.error('Failed to acknowledge overlay readiness:', error);
      acknowledged.current = false;
    });
  }, [isReady]);

  return { mode, elementDetection, size: place.size, offset: place.offset, isReady, modeKnown, background };
}
