import type { FakeHost } from '../../src/bridge/fake.ts';

export const DATA_DIR = '/home/ada/.local/share/com.tarn.screenshot';

interface StoredFile {
  bytes: Uint8Array;
  mtime: number;
}

type Args = Record<string, unknown>;

/** The host's path and file services over an in-memory folder tree. */
export function installMemoryFs(host: FakeHost) {
  const files = new Map<string, StoredFile>();
  const folders = new Set<string>();
  const pathOf = (args: Args) => {
    const local = (args.options as { baseDir?: string } | undefined)?.baseDir === 'AppLocalData';
    return local ? `${DATA_DIR}/${String(args.path)}` : String(args.path);
  };
  const file = (args: Args) => {
    const found = files.get(pathOf(args));
    if (!found) throw `Failed to read ${pathOf(args)}: No such file or directory`;
    return found;
  };

  host.handle('path.resolve_directory', DATA_DIR);
  host.handle('path.join', ({ paths }: Args) => (paths as string[]).join('/'));
  host.handle('fs.mkdir', (args: Args) => {
    folders.add(pathOf(args));
    return null;
  });
  host.handle('fs.exists', (args: Args) => files.has(pathOf(args)));
  host.handle('fs.read_file', (args: Args) => file(args).bytes);
  host.handle('fs.stat', (args: Args) => ({ size: file(args).bytes.length, isFile: true, isDirectory: false, isSymlink: false, mtime: file(args).mtime }));
  host.handle('fs.write_file', (args: Args) => {
    files.set(pathOf(args), { bytes: args.data as Uint8Array, mtime: Date.now() });
    return null;
  });
  host.handle('fs.remove', (args: Args) => {
    if (!files.delete(pathOf(args))) throw `Failed to remove ${pathOf(args)}: No such file or directory`;
    return null;
  });
  host.handle('fs.read_dir', (args: Args) => {
    const prefix = `${pathOf(args)}/`;
    return [...files.keys()]
      .filter((path) => path.startsWith(prefix) && !path.slice(prefix.length).includes('/'))
      .map((path) => ({ name: path.slice(prefix.length), isFile: true, isDirectory: false, isSymlink: false }));
  });

  return {
    files,
    folders,
    put(relative: string, content: string | Uint8Array, mtime = 0) {
      const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
      files.set(`${DATA_DIR}/${relative}`, { bytes, mtime });
    },
    text(relative: string): string | undefined {
      const found = files.get(`${DATA_DIR}/${relative}`);
      return found && new TextDecoder().decode(found.bytes);
    },
    names: () => [...files.keys()].map((path) => path.slice(DATA_DIR.length + 1)).sort(),
  };
}
