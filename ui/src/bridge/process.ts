import { invoke } from './core.ts';

/** Restarts the whole application; the promise may never settle. */
export async function relaunch(): Promise<void> {
  await invoke('process.restart');
}
