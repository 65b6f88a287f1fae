import { invoke } from './core.ts';
import type { BaseDirectory } from './path.ts';

export interface FsOptions {
  /** Makes `path` relative to this directory. */
  baseDir?: BaseDirectory;
}
export interface FsRecursiveOptions extends FsOptions {
  recursive?: boolean;
}

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface FileInfo {
  size: number;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  /** null where the file system does not record it. */
  mtime: number | null;
}

// Options are left out when not given, so the back end sees its own defaults.
function call<T>(command: string, path: string, options: object | undefined, extra?: object): Promise<T> {
  return invoke<T>(`fs.${command}`, { path, ...extra, ...(options && { options }) });
}

export const exists = (path: string, options?: FsOptions) => call<boolean>('exists', path, options);
export const mkdir = (path: string, options?: FsRecursiveOptions) => call<void>('mkdir', path, options);
export const readDir = (path: string, options?: FsOptions) => call<DirEntry[]>('read_dir', path, options);
/** The host hands bytes back as a Uint8Array. */
export const readFile = (path: string, options?: FsOptions) => call<Uint8Array>('read_file', path, options);
export const stat = (path: string, options?: FsOptions) => call<FileInfo>('stat', path, options);
export const remove = (path: string, options?: FsRecursiveOptions) => call<void>('remove', path, options);

/** Moves the entry itself (a link is not followed) to a name that must be free; both paths share the base directory. */
export function rename(oldPath: string, newPath: string, options?: FsOptions): Promise<void> {
  return call<void>('rename', oldPath, options, { newPath });
}

export function writeFile(path: string, data: Uint8Array, options?: FsOptions): Promise<void> {
  return call<void>('write_file', path, options, { data });
}

/** One piece of a file the host assembles: a text used once, a text it keeps under a key, or the text it keeps under that key. */
export type FilePiece = { text: string } | { key: string; text: string } | { key: string };

/**
 * Writes the pieces' texts joined, as writeFile would. The host keeps the keyed texts of this
 * write, and only those, for the next write of the same file, which may name them by key alone;
 * a key it does not keep fails the write and leaves the file as it was.
 */
export function writeFilePieces(path: string, pieces: readonly FilePiece[], options?: FsOptions): Promise<void> {
  return call<void>('write_file_pieces', path, options, { pieces });
}
