import { useState } from 'react';
import { isHostAvailable } from '../bridge/index.ts';
import { createScreenshotLibrary } from '../library/screenshotLibrary.ts';
import { MainViewRouter } from './MainViewRouter.tsx';
import { AppProvider } from './store/AppProvider.tsx';
import { TitleBar } from './titleBar/TitleBar.tsx';
import { LibraryFlushingUpdateBanner } from './LibraryFlushingUpdateBanner.tsx';
import { LibrarySaveBanner } from '../library/LibrarySaveBanner.tsx';
import { AutoSaveBanner } from '../capture/AutoSaveBanner.tsx';
import { DownloadNoticeBanner } from '../editor/DownloadNoticeBanner.tsx';

/** The main window: title bar, update and library banners and the views, in one column filling the window. */
export function MainPage() {
  // Outside the host (a plain browser) there is no library folder to read or write.
  const [library] = useState(() => (isHostAvailable() ? createScreenshotLibrary() : undefined));
  return (
    <AppProvider {...(library && { library })}>
      <div className="flex h-full w-full flex-col overflow-hidden bg-surface-elevated">
        <TitleBar />
        <LibraryFlushingUpdateBanner library={library} />
        <LibrarySaveBanner />
        <AutoSaveBanner />
        <DownloadNoticeBanner />
        <MainViewRouter />
      </div>
    </AppProvider>
  );
}
