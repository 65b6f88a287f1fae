import { invoke } from './core.ts';

/** Well-known directories the host resolves; also accepted as `baseDir` by fs calls. */
export const BaseDirectory = {
  AppLocalData: 'AppLocalData',
  Download: 'Download',
  Picture: 'Picture',
  Desktop: 'Desktop',
  Temp: 'Temp',
  Home: 'Home',
} as const;
export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory];

const resolveDirectory = (directory: BaseDirectory) => (): Promise<string> =>
  invoke<string>('path.resolve_directory', { directory });

export const appLocalDataDir = resolveDirectory(BaseDirectory.AppLocalData);
export const downloadDir = resolveDirectory(BaseDirectory.Download);
export const pictureDir = resolveDirectory(BaseDirectory.Picture);
export const desktopDir = resolveDirectory(BaseDirectory.Desktop);
export const tempDir = resolveDirectory(BaseDirectory.Temp);
export const homeDir = resolveDirectory(BaseDirectory.Home);

/** Joined by the host so separators and normalisation match the back end. */
export function join(...paths: string[]): Promise<string> {
  return invoke<string>('path.join', { paths });
}
