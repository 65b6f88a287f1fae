import { OverlayPage } from './OverlayPage.tsx';
import { useOverlaySession } from './useOverlaySession.ts';

/** The root of an overlay window: no store, title bar or router, only the selection page. */
export function OverlayRoot() {
  // Between sessions the page shows nothing, so only the window's own picture is seen at first.
  return useOverlaySession() ? <OverlayPage /> : null;
}
