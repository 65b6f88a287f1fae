import { useEffect, useState } from 'react';
import { currentLabel } from '../bridge/index.ts';
import { OverlayRoot } from '../overlay/OverlayRoot.tsx';
import { MainPage } from './MainPage.tsx';
import { makeBackgroundTransparent } from './transparentBackground.ts';
import { isOverlayLabel } from './windowLabel.ts';

type RootKind = 'main' | 'overlay';

function readRootKind(): RootKind {
  try {
    return isOverlayLabel(currentLabel()) ? 'overlay' : 'main';
  } catch {
    return 'main';
  }
}

/** Chooses the page by window label, read once from what the host injected. */
export function AppRoot() {
  const [kind, setKind] = useState<RootKind | null>(null);

  useEffect(() => {
    const next = readRootKind();
    if (next === 'overlay') makeBackgroundTransparent();
    setKind(next);
  }, []);

  if (kind === 'main') return <MainPage />;
  if (kind === 'overlay') return <OverlayRoot />;
  return null;
}
