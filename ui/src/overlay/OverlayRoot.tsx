import { OverlayPage } from './OverlayPage.tsx';

/** The root of an overlay window: no store, title bar or router, only the selection page. */
export function OverlayRoot() {
  return <OverlayPage />;
}
