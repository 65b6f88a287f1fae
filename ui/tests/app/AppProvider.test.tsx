import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { ScreenshotLibrary } from '../../src/shared/store/screenshotLibrary.ts';
import type { AppContextValue } from '../../src/shared/store/appContext.ts';
import { useApp } from '../../src/shared/store/useApp.ts';
import type { Screenshot } from '../../src/shared/screenshot.ts';

const settle = () => act(() => new Promise((done) => setTimeout(done)));
const saved: Screenshot = { id: 'saved', name: 'Saved', dataUrl: 'blob:tarn/saved', timestamp: 1, width: 4, height: 3, annotations: [] };

afterEach(cleanup);

function renderStore(library: ScreenshotLibrary) {
  const wrapper = ({ children }: { children: ReactNode }) => <AppProvider library={library}>{children}</AppProvider>;
  return renderHook(() => useApp(), { wrapper });
}

describe('AppProvider', () => {
  it('useApp fails outside the provider', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    function Outside() {
      useApp();
      return null;
    }
    expect(() => render(<Outside />)).toThrow('useApp must be used within AppProvider');
    error.mockRestore();
  });

  it('loads the saved library once and opens its newest screenshot', async () => {
    const library = { load: vi.fn(() => Promise.resolve([saved])), deleteImage: vi.fn(() => Promise.resolve()) };
    const { result } = renderStore(library);
    expect(result.current.libraryLoaded).toBe(false);
    await settle();
    expect(result.current).toMatchObject({ libraryLoaded: true, activeScreenshot: saved, screenshots: [saved] });
    expect(library.load).toHaveBeenCalledTimes(1);

    act(() => result.current.deleteScreenshot('saved'));
    expect(library.deleteImage).toHaveBeenCalledWith('saved');
  });

  it('starts empty but ready to write when the load fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { result } = renderStore({ load: () => Promise.reject('manifest unreadable'), deleteImage: () => Promise.resolve() });
    await settle();
    expect(result.current).toMatchObject({ libraryLoaded: true, screenshots: [] });
    expect(error).toHaveBeenCalledWith('Failed to restore screenshot library:', 'manifest unreadable');
    error.mockRestore();
  });

  it('frees the object URLs of its records when it goes away', () => {
    const revoke = vi.fn();
    URL.revokeObjectURL = revoke;
    let store: AppContextValue | undefined;
    function Probe() {
      store = useApp();
      return null;
    }
    const { unmount } = render(
      <AppProvider>
        <Probe />
      </AppProvider>,
    );
    act(() => store?.addScreenshot({ ...saved, id: 'live', dataUrl: 'blob:tarn/live' }));
    unmount();
    expect(revoke).toHaveBeenCalledWith('blob:tarn/live');
    delete (URL as { revokeObjectURL?: unknown }).revokeObjectURL;
  });
});
