import { useEffect, useState } from 'react';
import { invoke } from '../bridge/index.ts';
import { createSubscriptions } from '../shared/subscriptions.ts';
import { OVERLAY_SCREENSHOT_READY_EVENT } from './overlayEvents.ts';
import { rememberOverlaySession } from './overlaySession.ts';

/**
 * Whether this overlay window takes part in a selection session. The back end makes its overlay
 * windows ahead of the sessions, keeps them hidden in between and gives each session fresh pages,
 * so a page loaded between sessions waits for the next one's "overlay-screenshot-ready", and a
 * page loaded during a session finds it running (its place is known).
 */
export function useOverlaySession(): boolean {
  const [inSession, setInSession] = useState(false);

  useEffect(() => {
    let ended = false;
    const begin = (event?: { payload: unknown }) => {
      if (ended) return;
      if (event) rememberOverlaySession(event.payload);
      setInSession(true);
    };
    const subscriptions = createSubscriptions();
    void (async () => {
      // Listening first, so a session that starts during the question below is not missed.
      try {
        await subscriptions.add(OVERLAY_SCREENSHOT_READY_EVENT, begin);
      } catch (error) {
        console.error('Failed to listen for overlay-screenshot-ready:', error);
      }
      if (ended) return;
      try {
        const info = await invoke('get_overlay_window_info');
        rememberOverlaySession(info);
        begin();
      } catch {
        // No session yet: its ready event begins it.
      }
    })();
    return () => {
      ended = true;
      subscriptions.close();
    };
  }, []);

  return inSession;
}
