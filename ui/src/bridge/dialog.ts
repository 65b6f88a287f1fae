import { invoke } from './core.ts';

export type DialogKind = 'info' | 'warning' | 'error';

export interface DialogFilter {
  name: string;
  /** Without the leading dot: 'png', not '.png'. */
  extensions: string[];
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

export interface MessageDialogOptions {
  title?: string;
  kind?: DialogKind;
}

export interface AskDialogOptions extends MessageDialogOptions {
  okLabel?: string;
  cancelLabel?: string;
}

/** The chosen path, or null when the user cancels. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('dialog.save', options);
}

/** True when the user confirms. */
export function ask(message: string, options: AskDialogOptions = {}): Promise<boolean> {
  return invoke<boolean>('dialog.ask', { ...options, message });
}

export async function message(message: string, options: MessageDialogOptions = {}): Promise<void> {
  await invoke('dialog.message', { ...options, message });
}
