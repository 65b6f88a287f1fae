import { useEffect, useState, type ComponentType } from 'react';
import { currentLabel } from '../bridge/index.ts';
import { lazyPart } from '../shared/lazyPart.ts';
import { makeBackgroundTransparent } from './transparentBackground.ts';
import { isOverlayLabel } from './windowLabel.ts';

// Each window loads only its own page: an overlay never loads the main page and its editor.
const mainPage = lazyPart(() => import('./MainPage.tsx'), (module) => module.MainPage);
const overlayRoot = lazyPart(() => import('./OverlayRoot.tsx'), (module) => module.OverlayRoot);

function isOverlayWindow(): boolean {
  try {
    return isOverlayLabel(currentLabel());
  } catch {
    return false;
  }
}

/** Chooses the page by window label, read once from what the host injected. */
export function AppRoot() {
  const [Page, setPage] = useState<ComponentType | null>(null);

  useEffect(() => {
    const isOverlay = isOverlayWindow();
    if (isOverlay) makeBackgroundTransparent();
    let live = true;
    void (isOverlay ? overlayRoot : mainPage).load().then((page) => {
      if (live) setPage(() => page);
    });
    return () => {
      live = false;
    };
  }, []);

  return Page && <Page />;
}
