import { createScreenshotLibrary } from '../library/screenshotLibrary.ts';
import { MainViewRouter } from './MainViewRouter.tsx';
import { AppProvider } from './store/AppProvider.tsx';
import { TitleBar } from './titleBar/TitleBar.tsx';
import { UpdateBanner } from '../updater/UpdateBanner.tsx';

const library = createScreenshotLibrary();

/** The main window: title bar, update banner and the views, in one column filling the window. */
export function MainPage() {
  return (
    <AppProvider library={library}>
      <div className="flex h-full w-full flex-col overflow-hidden bg-surface-elevated">
        <TitleBar />
        <UpdateBanner />
        <MainViewRouter />
      </div>
    </AppProvider>
  );
}
