/** The main window's views; every page load starts on the workspace. */
export type MainView = 'workspace' | 'library' | 'settings';
