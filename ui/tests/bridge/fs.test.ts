import { describe, expect, it } from 'vitest';
import { readFile, writeFile } from '../../src/bridge/fs.ts';
import { BaseDirectory } from '../../src/bridge/path.ts';
import { useFakeHost } from './useFakeHost.ts';

// PNG signature: includes bytes above 0x7f and a zero, which a text encoding would mangle.
const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0xff]);

describe('file bytes', () => {
  const host = useFakeHost();

  it('readFile resolves with a Uint8Array', async () => {
    host().handle('fs.read_file', png);

    const bytes = await readFile('shots/a.png', { baseDir: BaseDirectory.AppLocalData });

    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(bytes).toEqual(png);
    expect(host().calls).toEqual([
      { command: 'fs.read_file', args: { path: 'shots/a.png', options: { baseDir: 'AppLocalData' } } },
    ]);
  });

  it('writeFile sends the bytes intact', async () => {
    let received: unknown;
    host().handle('fs.write_file', (args: Record<string, unknown>) => {
      received = args.data;
      return null;
    });

    await writeFile('/tmp/out.png', png);

    expect(received).toEqual(png);
  });
});
