import type { FakeHost } from '../../src/bridge/fake.ts';

export const DATA_DIR = '/home/ada/.local/share/com.tarn.screenshot';

/** What else than a plain file a name may be: the host's file service answers for each as it does on disk. */
export type OddEntry = 'directory' | 'unreadable' | 'outsideLink';

interface StoredFile {
  bytes: Uint8Array;
  mtime: number;
  odd?: OddEntry;
}

type Args = Record<string, unknown>;

/** The host's path and file services over an in-memory folder tree. */
export function installMemoryFs(host: FakeHost) {
  const files = new Map<string, StoredFile>();
  const folders = new Set<string>();
  const pathOf = (args: Args, key = 'path') => {
    const local = (args.options as { baseDir?: string } | undefined)?.baseDir === 'AppLocalData';
    return local ? `${DATA_DIR}/${String(args[key])}` : String(args[key]);
  };
  // A link out of the scope is refused before anything else is looked at.
  const reach = (args: Args) => {
    const path = pathOf(args);
    if (files.get(path)?.odd === 'outsideLink') throw `forbidden path: ${path}`;
    return path;
  };
  const file = (args: Args) => {
    const path = reach(args);
    const found = files.get(path);
    if (!found) throw `failed to read file at path: ${path} with error: No such file or directory`;
    if (found.odd === 'directory') throw `failed to read file at path: ${path} with error: Is a directory`;
    if (found.odd === 'unreadable') throw `failed to read file at path: ${path} with error: Permission denied`;
    return found;
  };

  host.handle('path.resolve_directory', DATA_DIR);
  host.handle('path.join', ({ paths }: Args) => (paths as string[]).join('/'));
  host.handle('fs.mkdir', (args: Args) => {
    folders.add(reach(args));
    return null;
  });
  host.handle('fs.exists', (args: Args) => files.has(reach(args)));
  host.handle('fs.read_file', (args: Args) => file(args).bytes);
  host.handle('fs.stat', (args: Args) => ({ size: file(args).bytes.length, isFile: true, isDirectory: false, isSymlink: false, mtime: file(args).mtime }));
  host.handle('fs.write_file', (args: Args) => {
    const path = reach(args);
    if (files.get(path)?.odd === 'directory') throw `failed to write file at path: ${path} with error: Is a directory`;
    files.set(path, { bytes: args.data as Uint8Array, mtime: Date.now() });
    return null;
  });
  host.handle('fs.remove', (args: Args) => {
    if (!files.delete(reach(args))) throw `Failed to remove ${pathOf(args)}: No such file or directory`;
    return null;
  });
  host.handle('fs.rename', (args: Args) => {
    const [from, to] = [pathOf(args), pathOf(args, 'newPath')];
    const moved = files.get(from);
    if (!moved) throw `failed to rename path: ${from} with error: No such file or directory`;
    if (files.has(to)) throw `failed to rename path: ${from} with error: File exists`;
    files.delete(from);
    files.set(to, moved);
    return null;
  });
  host.handle('fs.read_dir', (args: Args) => {
    const prefix = `${reach(args)}/`;
    return [...files.entries()]
      .filter(([path]) => path.startsWith(prefix) && !path.slice(prefix.length).includes('/'))
      .map(([path, { odd }]) => ({
        name: path.slice(prefix.length),
        isFile: odd === undefined || odd === 'unreadable',
        isDirectory: odd === 'directory',
        isSymlink: odd === 'outsideLink',
      }));
  });

  return {
    files,
    folders,
    put(relative: string, content: string | Uint8Array, mtime = 0, odd?: OddEntry) {
      const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
      files.set(`${DATA_DIR}/${relative}`, { bytes, mtime, ...(odd && { odd }) });
    },
    text(relative: string): string | undefined {
      const found = files.get(`${DATA_DIR}/${relative}`);
      return found && new TextDecoder().decode(found.bytes);
    },
    odd: (relative: string) => files.get(`${DATA_DIR}/${relative}`)?.odd,
    names: () => [...files.keys()].map((path) => path.slice(DATA_DIR.length + 1)).sort(),
  };
}
