import { useCallback, useLayoutEffect, useReducer, useState } from 'react';
import { LibraryView } from '../library/LibraryView.tsx';
import { WorkspaceView } from '../workspace/WorkspaceView.tsx';
import { SettingsPanel } from '../settings/SettingsPanel.tsx';
import { initialMainViewState, openView, settingsMounted, showCaptureView, type MainView, type MainViewState } from './mainView.ts';
import { createInputRoad } from '../shared/inputRoad/inputRoad.ts';
import { InputRoadContext } from '../shared/inputRoad/useInputRoad.ts';
import { CaptureSidebar } from './sidebar/CaptureSidebar.tsx';
import { useApp } from '../shared/store/useApp.ts';
import { useOutsideWorkspaceCaptures } from './useOutsideWorkspaceCaptures.ts';

/** The sidebar beside the workspace, library or settings view. */
export function MainViewRouter() {
  const [state, dispatch] = useReducer(
    (current: MainViewState, action: MainView | 'capture') => (action === 'capture' ? showCaptureView(current) : openView(current, action)),
    initialMainViewState,
  );
  const { view } = state;
  const setView = (next: MainView) => dispatch(next);
  const { screenshots, setActiveScreenshot } = useApp();
  const openWorkspace = useCallback(() => dispatch('workspace'), []);
  const showCapture = useCallback(() => dispatch('capture'), []);
  const [road] = useState(createInputRoad);
  useLayoutEffect(() => road.setWorkspaceShown(view === 'workspace'), [road, view]);

  useOutsideWorkspaceCaptures(view, showCapture);

  const openScreenshot = (id: string) => {
    setActiveScreenshot(screenshots.find((screenshot) => screenshot.id === id) ?? null);
    setView('workspace');
  };

  return (
    <InputRoadContext.Provider value={road}>
      <div className="flex min-h-0 w-full flex-1">
        <CaptureSidebar
          onOpenWorkspace={openWorkspace}
          onOpenLibrary={() => setView('library')}
          onOpenSettings={() => setView('settings')}
          isLibraryOpen={view === 'library'}
        />
        <div className="flex min-h-0 min-w-0 flex-1 flex-col">
          {/* Always mounted, only hidden, so the canvas and its capture flow keep their state. */}
          <div className={view === 'workspace' ? 'flex min-h-0 flex-1 flex-col' : 'hidden'}>
            <WorkspaceView isActiveView={view === 'workspace'} />
          </div>
          {/* Kept, hidden, when a capture took its place, so the user finds the unsaved copy as it was. */}
          {settingsMounted(state) && (
            <div className={view === 'settings' ? 'flex min-h-0 min-w-0 flex-1 flex-col' : 'hidden'}>
              <SettingsPanel onClose={openWorkspace} shown={view === 'settings'} />
            </div>
          )}
          {view === 'library' && <LibraryView onStartCapture={openWorkspace} onOpenScreenshot={openScreenshot} />}
        </div>
      </div>
    </InputRoadContext.Provider>
  );
}
