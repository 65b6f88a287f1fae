import { render } from '@testing-library/react';
import { MainViewRouter } from '../../src/app/MainViewRouter.tsx';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { AppContextValue } from '../../src/shared/store/appContext.ts';
import { useApp } from '../../src/shared/store/useApp.ts';

/** Renders the router in a store and gives access to the store's latest value. */
export function renderMainRouter() {
  let latest: AppContextValue | undefined;
  function Probe() {
    latest = useApp();
    return null;
  }
  const view = render(
    <AppProvider>
      <MainViewRouter />
      <Probe />
    </AppProvider>,
  );
  const store = () => {
    if (!latest) throw new Error('the store has not rendered');
    return latest;
  };
  return { ...view, store };
}
