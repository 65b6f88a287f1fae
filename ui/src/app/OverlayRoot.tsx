import { useState } from 'react';
import { holdEarlyPointerInput } from '../overlay/earlyPointerInput.ts';
import { OverlayPage } from './OverlayPage.tsx';
import { useOverlaySession } from '../overlay/useOverlaySession.ts';

/** The root of an overlay window: no store, title bar or router, only the selection page. */
export function OverlayRoot() {
  // From the page's load on: the window can show the frozen screen before the page takes input.
  const [earlyInput] = useState(() => holdEarlyPointerInput(window));
  // Between sessions the page shows nothing, so only the window's own picture is seen at first.
  return useOverlaySession() ? <OverlayPage earlyInput={earlyInput} /> : null;
}
