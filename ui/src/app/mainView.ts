/** The main window's views; every page load starts on the workspace. */
export type MainView = 'workspace' | 'library' | 'settings';

/**
 * The view on show, and whether the settings panel is kept while another view is: a capture that
 * takes the window from the settings view must not throw away what the user left unsaved there.
 */
export interface MainViewState {
  view: MainView;
  settingsKept: boolean;
}

export const initialMainViewState: MainViewState = { view: 'workspace', settingsKept: false };

/** The user goes to `view`; leaving the settings view by hand drops its unsaved copy. */
export function openView(state: MainViewState, view: MainView): MainViewState {
  if (view === state.view) return state;
  return { view, settingsKept: state.view === 'settings' ? false : state.settingsKept };
}

/** A capture shows the workspace; the settings panel it takes the place of is kept as it was. */
export function showCaptureView(state: MainViewState): MainViewState {
  if (state.view === 'workspace') return state;
  return { view: 'workspace', settingsKept: state.settingsKept || state.view === 'settings' };
}

/** Whether the settings panel is mounted, shown or kept behind another view. */
export const settingsMounted = (state: MainViewState): boolean => state.view === 'settings' || state.settingsKept;
