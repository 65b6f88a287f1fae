import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LibraryFlushingUpdateBanner } from '../../src/app/LibraryFlushingUpdateBanner.tsx';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { ScreenshotLibrary } from '../../src/shared/store/screenshotLibrary.ts';
import { useApp } from '../../src/shared/store/useApp.ts';
import { InstallRefused } from '../../src/updater/updateController.ts';
import { shot } from '../library/libraryShot.ts';

let beforeInstall: (() => Promise<void>) | undefined;
vi.mock('../../src/updater/UpdateBanner.tsx', () => ({
  UpdateBanner: (props: { beforeInstall?: () => Promise<void> }) => {
    beforeInstall = props.beforeInstall;
    return null;
  },
}));

afterEach(cleanup);

let app: ReturnType<typeof useApp> | undefined;
function StoreHandle() {
  app = useApp();
  return null;
}

function renderWith(library: ScreenshotLibrary) {
  render(
    <AppProvider library={library}>
      <StoreHandle />
      <LibraryFlushingUpdateBanner library={library} />
    </AppProvider>,
  );
}

// What the library's write answers after a load that failed.
const KEPT = 'the saved library could not be read, so its manifest is not replaced';

describe('LibraryFlushingUpdateBanner', () => {
  it('writes the loaded library before an update installs', async () => {
    const write = vi.fn(() => Promise.resolve({ changes: [] }));
    renderWith({ load: () => Promise.resolve([]), write, deleteImage: () => Promise.resolve() });
    await act(async () => {});
    await beforeInstall?.();
    expect(write).toHaveBeenCalledTimes(1);
    expect(write).toHaveBeenCalledWith([]);
  });

  it('after a failed library load installs when nothing is unsaved, and otherwise says why it will not', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let running = 0;
    let most = 0;
    const write = vi.fn(async () => {
      most = Math.max(most, ++running);
      await new Promise((done) => setTimeout(done, 5));
      running -= 1;
      throw new Error(KEPT);
    });
    renderWith({ load: () => Promise.reject(new Error('manifest unreadable')), write, deleteImage: () => Promise.resolve() });
    await act(async () => {});
    await expect(beforeInstall?.()).resolves.toBeUndefined();

    act(() => app?.addScreenshot(shot('a')));
    // Asked twice while the change's own write may be due: one write at a time, all the same job.
    const first = beforeInstall?.();
    const second = beforeInstall?.();
    await expect(first).rejects.toEqual(
      new InstallRefused(`The update was not installed, so your captures are not lost: they could not be saved to the library (${KEPT}).`),
    );
    await expect(second).rejects.toBeInstanceOf(InstallRefused);
    expect(most).toBe(1);
    vi.restoreAllMocks();
  });

  it('never writes a library it has not read yet', async () => {
    const write = vi.fn(() => Promise.resolve({ changes: [] }));
    renderWith({ load: () => new Promise(() => {}), write, deleteImage: () => Promise.resolve() });
    await beforeInstall?.();
    expect(write).not.toHaveBeenCalled();
  });
});
