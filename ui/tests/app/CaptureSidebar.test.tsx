import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { CaptureSidebar, type CaptureSidebarProps } from '../../src/app/sidebar/CaptureSidebar.tsx';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { AppContextValue } from '../../src/shared/store/appContext.ts';
import { useApp } from '../../src/shared/store/useApp.ts';
import type { NewScreenshot } from '../../src/shared/screenshot.ts';
import { FIRST_SLICE, NEXT_SLICE } from '../../src/shared/useRenderedCount.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

const settle = () => act(() => new Promise((done) => setTimeout(done)));
setFlagsFromString('--expose-gc');
const collectGarbage = runInNewContext('gc') as () => void;
const shot = (id: string, extra: Partial<NewScreenshot> = {}): NewScreenshot => ({
  id,
  name: `Shot ${id}`,
  dataUrl: `blob:tarn/${id}`,
  timestamp: 1,
  width: 4,
  height: 3,
  ...extra,
});

afterEach(cleanup);

describe('CaptureSidebar', () => {
  const host = useFakeHost();

  async function renderSidebar(props: Partial<CaptureSidebarProps> = {}, screenshots: NewScreenshot[] = [], settings: unknown = {}) {
    host().handle('get_settings', settings);
    let store: AppContextValue | undefined;
    function Seed() {
      store = useApp();
      return null;
    }
    const handlers = { onOpenSettings: vi.fn(), onOpenLibrary: vi.fn(), onOpenWorkspace: vi.fn() };
    render(
      <AppProvider>
        <Seed />
        <CaptureSidebar {...handlers} {...props} />
      </AppProvider>,
    );
    act(() => [...screenshots].reverse().forEach((s) => store?.addScreenshot(s)));
    await settle();
    return { handlers, store: () => store as AppContextValue };
  }
  const recent = () => screen.getByRole('region', { name: 'Recent' });

  it('shows an empty Recent group without a badge', async () => {
    await renderSidebar();
    expect(within(recent()).getByText('Recent captures will appear here.')).toBeDefined();
    expect(within(recent()).queryByText('0')).toBeNull();
  });

  it('lists every screenshot newest first with the count', async () => {
    await renderSidebar({}, [shot('c'), shot('b'), shot('a')]);
    expect(within(recent()).getByText('3')).toBeDefined();
    expect(within(recent()).getAllByRole('img').map((img) => img.getAttribute('alt'))).toEqual(['Shot c', 'Shot b', 'Shot a']);
  });

  it('puts a long list on the page a slice at a time, newest first, until every card is there', async () => {
    host().handle('get_settings', {});
    let store: AppContextValue | undefined;
    function Seed() {
      store = useApp();
      return null;
    }
    render(
      <AppProvider>
        <Seed />
        <CaptureSidebar onOpenSettings={vi.fn()} onOpenLibrary={vi.fn()} />
      </AppProvider>,
    );
    const many = Array.from({ length: 200 }, (_, i) => shot(`s${i}`));
    act(() => [...many].reverse().forEach((s) => store?.addScreenshot(s)));
    const cards = () => [...recent().querySelectorAll('img')].map((img) => img.getAttribute('alt'));
    // The first slice is drawn in the same turn as the list arrives.
    expect(cards()).toEqual(many.slice(0, FIRST_SLICE).map((s) => s.name));
    expect(within(recent()).getByText('200')).toBeDefined();
    await settle();
    // Later slices follow a slice at a time; a slow machine may have added more than one by now.
    const later = cards().length;
    expect(later).toBeGreaterThan(FIRST_SLICE);
    expect(later === 200 || (later - FIRST_SLICE) % NEXT_SLICE === 0).toBe(true);
    expect(cards()).toEqual(many.slice(0, later).map((s) => s.name));
    await waitFor(() => expect(cards()).toHaveLength(200));
    expect(cards()).toEqual(many.map((s) => s.name));
  });

  it('shows the stored shortcuts in the mode tooltips', async () => {
    await renderSidebar({}, [], { hotkeyRegion: 'Control+Shift+A / Win+PrtSc' });
    expect(screen.getByRole('button', { name: 'Region' }).getAttribute('title')).toBe('Region (Ctrl+Shift+A, Super+PrtSc)');
    expect(screen.getByRole('button', { name: 'All Screens' }).getAttribute('title')).toBe('All Screens (PrtSc, Ctrl+Shift+F)');
  });

  it('shows the saved shortcuts after a settings save', async () => {
    await renderSidebar();
    host().handle('get_settings', { captureHotkeys: { monitor: ['ctrl+f9'] } });
    window.dispatchEvent(new Event('tarn-settings-saved'));
    await settle();
    expect(screen.getByRole('button', { name: 'Monitor' }).getAttribute('title')).toBe('Monitor (Ctrl+F9)');
  });

  it('a mode button returns to the workspace and sets the mode', async () => {
    const { handlers, store } = await renderSidebar();
    expect(screen.getByRole('button', { name: 'Region' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Window' }));
    expect(handlers.onOpenWorkspace).toHaveBeenCalledTimes(1);
    expect(store().captureMode).toBe('window');
    expect(screen.getByRole('button', { name: 'Window' }).getAttribute('aria-pressed')).toBe('true');
    expect(host().calls.map((c) => c.command)).toEqual(['get_settings']);
  });

  it('highlights no mode while the library is shown', async () => {
    await renderSidebar({ isLibraryOpen: true });
    const modes = within(screen.getByRole('region', { name: 'Capture' })).getAllByRole('button');
    expect(modes.map((b) => b.getAttribute('aria-pressed'))).toEqual(['false', 'false', 'false', 'false', 'false']);
    expect(screen.getByRole('button', { name: 'Library' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('New Capture empties the workspace; a recent card opens its screenshot', async () => {
    const { handlers, store } = await renderSidebar({}, [shot('new'), shot('old')]);
    fireEvent.click(screen.getByRole('button', { name: 'Shot old' }));
    expect(store().activeScreenshot?.id).toBe('old');
    fireEvent.click(screen.getByRole('button', { name: 'New Capture' }));
    expect(store().activeScreenshot).toBeNull();
    expect(handlers.onOpenWorkspace).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['Library', 'onOpenLibrary'],
    ['Settings', 'onOpenSettings'],
  ] as const)('%s switches the view', async (name, handler) => {
    const { handlers } = await renderSidebar();
    fireEvent.click(screen.getByRole('button', { name }));
    expect(handlers[handler]).toHaveBeenCalledTimes(1);
  });

  it('falls back from a broken thumbnail to the picture, then to a placeholder', async () => {
    await renderSidebar({}, [shot('a', { thumbnailDataUrl: 'data:image/png;base64,broken' })]);
    const img = () => within(recent()).getByRole('img');
    expect(img().getAttribute('src')).toBe('data:image/png;base64,broken');
    fireEvent.error(img());
    expect(img().getAttribute('src')).toBe('blob:tarn/a');
    fireEvent.error(img());
    expect(within(recent()).queryByRole('img')).toBeNull();
    expect(screen.getByTestId('recent-capture-placeholder')).toBeDefined();
  });

  it('shows a renewed thumbnail on the same picture element, its fallbacks started anew', async () => {
    const { store } = await renderSidebar({}, [shot('a', { thumbnailDataUrl: 'data:image/jpeg;base64,first' })]);
    const img = () => within(recent()).getByRole('img');
    const shown = img();
    fireEvent.error(shown);
    expect(shown.getAttribute('src')).toBe('blob:tarn/a');
    act(() => store().updateScreenshotThumbnail('a', 'data:image/jpeg;base64,second'));
    await settle();
    // The element stays: a new one is laid out empty first, and the page repaints around it.
    expect(img()).toBe(shown);
    expect(shown.getAttribute('src')).toBe('data:image/jpeg;base64,second');
    fireEvent.error(shown);
    expect(img().getAttribute('src')).toBe('blob:tarn/a');
  });

  it('holds no bytes of a capture that is no longer shown once its card has been drawn', async () => {
    let freed = false;
    const registry = new FinalizationRegistry(() => {
      freed = true;
    });
    // Made out of reach of the test, so only the page can keep them alive.
    const arrived = () => {
      const bytes = new Uint8Array(64);
      registry.register(bytes, 'bytes');
      return shot('first', { originalBytes: bytes, originalFilePath: '/library/first.png' });
    };
    const { store } = await renderSidebar();
    act(() => store().addScreenshot(arrived()));
    await settle();
    // Asked as a yes or no: an assertion keeps what it was given.
    expect(store().screenshots[0]?.originalBytes !== undefined).toBe(true);
    // Another capture is shown: the first one's picture stays in its file only.
    act(() => store().addScreenshot(shot('second')));
    await settle();
    expect(store().screenshots[1]?.originalBytes).toBeUndefined();
    expect(within(recent()).getAllByRole('img').map((img) => img.getAttribute('alt'))).toEqual(['Shot second', 'Shot first']);
    // The page's own state keeps its previous version until the next change.
    act(() => store().setCaptureMode('window'));
    act(() => store().setCaptureMode('region'));
    await settle();
    collectGarbage();
    await waitFor(() => expect(freed).toBe(true));
  });

  it('lets go of the picture of a card far out of view, and shows it again when the card comes near', async () => {
    const observed = new Map<Element, IntersectionObserverCallback>();
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(private readonly report: IntersectionObserverCallback) {}
        observe(element: Element) {
          observed.set(element, this.report);
        }
        disconnect() {}
      },
    );
    try {
      await renderSidebar({}, [shot('new', { thumbnailDataUrl: 'data:image/jpeg;base64,new' }), shot('old', { thumbnailDataUrl: 'data:image/jpeg;base64,old' })]);
      const card = screen.getByRole('button', { name: 'Shot old' });
      const pictures = () => [...recent().querySelectorAll('img')].map((img) => img.getAttribute('src'));
      // Shown at once, before the first report.
      expect(pictures()).toEqual(['data:image/jpeg;base64,new', 'data:image/jpeg;base64,old']);
      const report = (isIntersecting: boolean) =>
        act(() => observed.get(card)?.([{ isIntersecting, target: card } as unknown as IntersectionObserverEntry], {} as IntersectionObserver));
      report(false);
      expect(pictures()).toEqual(['data:image/jpeg;base64,new']);
      expect(within(card).getByRole('img', { name: 'Shot old' })).toBeDefined();
      report(true);
      expect(pictures()).toEqual(['data:image/jpeg;base64,new', 'data:image/jpeg;base64,old']);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('keeps the default shortcuts when the settings cannot be read', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host().handle('get_settings', () => Promise.reject('denied'));
    render(
      <AppProvider>
        <CaptureSidebar onOpenSettings={vi.fn()} onOpenLibrary={vi.fn()} />
      </AppProvider>,
    );
    await settle();
    expect(warn).toHaveBeenCalledWith('Failed to load capture hotkeys for sidebar:', 'denied');
    expect(screen.getByRole('button', { name: 'Monitor' }).getAttribute('title')).toBe('Monitor (Ctrl+Shift+M)');
    warn.mockRestore();
  });
});
