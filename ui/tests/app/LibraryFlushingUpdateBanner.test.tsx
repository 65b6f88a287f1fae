import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LibraryFlushingUpdateBanner } from '../../src/app/LibraryFlushingUpdateBanner.tsx';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { ScreenshotLibrary } from '../../src/app/store/screenshotLibrary.ts';

let beforeInstall: (() => Promise<void>) | undefined;
vi.mock('../../src/updater/UpdateBanner.tsx', () => ({
  UpdateBanner: (props: { beforeInstall?: () => Promise<void> }) => {
    beforeInstall = props.beforeInstall;
    return null;
  },
}));

afterEach(cleanup);

function renderWith(library: ScreenshotLibrary) {
  render(
    <AppProvider library={library}>
      <LibraryFlushingUpdateBanner library={library} />
    </AppProvider>,
  );
}

describe('LibraryFlushingUpdateBanner', () => {
  it('writes the loaded library before an update installs', async () => {
    const write = vi.fn(() => Promise.resolve({ changes: [] }));
    renderWith({ load: () => Promise.resolve([]), write, deleteImage: () => Promise.resolve() });
    await act(async () => {});
    await beforeInstall?.();
    expect(write).toHaveBeenCalledTimes(1);
    expect(write).toHaveBeenCalledWith([]);
  });

  it('never writes a library it has not read yet', async () => {
    const write = vi.fn(() => Promise.resolve({ changes: [] }));
    renderWith({ load: () => new Promise(() => {}), write, deleteImage: () => Promise.resolve() });
    await beforeInstall?.();
    expect(write).not.toHaveBeenCalled();
  });
});
