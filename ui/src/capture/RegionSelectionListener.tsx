import { useEffect } from 'react';
import { invoke } from '../bridge/index.ts';
import { restoreMainWindow } from '../shared/restoreMainWindow.ts';
import { createSubscriptions } from '../shared/subscriptions.ts';
import { cancelledSessionArgs } from './cancelledSession.ts';

/** Answers a cancelled selection: closes the overlays and brings the main window back unless asked not to. */
export function RegionSelectionListener() {
  useEffect(() => {
    const subscriptions = createSubscriptions();
    subscriptions
      .add<unknown>('region-cancelled', (e) => {
        // Not awaited: a refusal is left to the page's unhandled-rejection counter.
        void invoke('close_overlay_windows', cancelledSessionArgs(e.payload));
        const payload = e.payload as { restoreMainWindow?: unknown } | null;
        if (payload?.restoreMainWindow !== false) restoreMainWindow('Failed to restore main window after region selector:');
      })
      .catch((error: unknown) => console.error('Failed to listen for region-cancelled:', error));
    return () => subscriptions.close();
  }, []);
  return null;
}
