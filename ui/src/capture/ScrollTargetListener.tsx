import { useEffect } from 'react';
import { invoke } from '../bridge/index.ts';
import { createSubscriptions } from '../shared/subscriptions.ts';
import { cancelledSessionArgs } from './cancelledSession.ts';
import { runScrollingHandOver } from './scrollingHandOver.ts';

/** Answers the click on the target of a scrolling selection, and closes the overlays on a cancel. */
export function ScrollTargetListener() {
  useEffect(() => {
    const subscriptions = createSubscriptions();
    const fail = (error: unknown) => console.error('Failed to listen for scrolling selection events:', error);
    // Replies not awaited: refusals are left to the page's unhandled-rejection counter.
    subscriptions.add<unknown>('scroll-window-clicked', (e) => void runScrollingHandOver(e.payload)).catch(fail);
    subscriptions.add<unknown>('region-cancelled', (e) => void invoke('close_overlay_windows', cancelledSessionArgs(e.payload))).catch(fail);
    return () => subscriptions.close();
  }, []);
  return null;
}
