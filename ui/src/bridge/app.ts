import { invoke } from './core.ts';

export function getVersion(): Promise<string> {
  return invoke<string>('app.version');
}
