import { currentLabel, invoke } from './core.ts';

/** The window this page runs in; every call acts on the calling window. */
export interface HostWindow {
  readonly label: string;
  show(): Promise<void>;
  unminimize(): Promise<void>;
  setFocus(): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
  isVisible(): Promise<boolean>;
  isMinimized(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  isMaximized(): Promise<boolean>;
}

const action = (command: string) => async (): Promise<void> => {
  await invoke(`window.${command}`);
};
const query = (command: string) => (): Promise<boolean> => invoke<boolean>(`window.${command}`);

export function getCurrentWindow(): HostWindow {
  return {
    label: currentLabel(),
    show: action('show'),
    unminimize: action('unminimize'),
    setFocus: action('set_focus'),
    minimize: action('minimize'),
    toggleMaximize: action('toggle_maximize'),
    close: action('close'),
    startDragging: action('start_dragging'),
    isVisible: query('is_visible'),
    isMinimized: query('is_minimized'),
    isFocused: query('is_focused'),
    isMaximized: query('is_maximized'),
  };
}
