import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import type { NewScreenshot } from '../../src/shared/screenshot.ts';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { AppContextValue } from '../../src/shared/store/appContext.ts';
import { useApp } from '../../src/shared/store/useApp.ts';
import { LibraryView } from '../../src/library/LibraryView.tsx';

afterEach(cleanup);

function renderLibrary(screenshots: NewScreenshot[]) {
  let store: AppContextValue | undefined;
  function Seed() {
    store = useApp();
    return null;
  }
  const props = { onOpenScreenshot: vi.fn(), onStartCapture: vi.fn() };
  render(
    <AppProvider>
      <Seed />
      <LibraryView {...props} />
    </AppProvider>,
  );
  act(() => screenshots.forEach((s) => store?.addScreenshot(s)));
  return props;
}

const shot = (id: string, timestamp: number, extra: Partial<NewScreenshot> = {}): NewScreenshot => ({
  id,
  name: `Shot ${id}`,
  dataUrl: `blob:tarn/${id}`,
  timestamp,
  width: 1920,
  height: 1080,
  ...extra,
});

describe('LibraryView', () => {
  it('invites a first capture while empty', () => {
    const props = renderLibrary([]);
    expect(screen.getByRole('heading', { name: 'Library is empty' })).toBeDefined();
    expect(screen.getByText('Captured screenshots will appear here automatically.')).toBeDefined();
    fireEvent.click(screen.getByRole('button', { name: 'Start capture' }));
    expect(props.onStartCapture).toHaveBeenCalledTimes(1);
  });

  it('lists the screenshots newest first and reopens one', () => {
    const props = renderLibrary([
      shot('old', 1000, { captureMode: 'region', thumbnailDataUrl: 'data:image/png;base64,AA' }),
      shot('new', 5000),
      shot('tie', 1000, { captureMode: 'scrolling' }),
    ]);
    expect(screen.getByRole('heading', { name: 'Saved Screenshots' })).toBeDefined();
    expect(screen.getByText('3 items ready to reopen.')).toBeDefined();
    const cards = screen.getAllByRole('button').filter((button) => button.textContent?.startsWith('Shot'));
    // Equal times keep the store's order, which is newest arrival first.
    expect(cards.map((card) => card.textContent?.match(/Shot [a-z]+/)?.[0])).toEqual(['Shot new', 'Shot tie', 'Shot old']);
    expect(within(cards[0] as HTMLElement).getByText('Capture')).toBeDefined();
    expect(within(cards[1] as HTMLElement).getByText('Scrolling')).toBeDefined();
    expect(within(cards[2] as HTMLElement).getByRole('img', { name: 'Shot old' })).toBeDefined();
    expect(within(cards[2] as HTMLElement).getByText('1920 x 1080')).toBeDefined();

    fireEvent.click(cards[1] as HTMLElement);
    expect(props.onOpenScreenshot).toHaveBeenCalledWith('tie');
    fireEvent.click(screen.getByRole('button', { name: 'New Capture' }));
    expect(props.onStartCapture).toHaveBeenCalledTimes(1);
  });

  it('counts one screenshot in the singular', () => {
    renderLibrary([shot('only', 1)]);
    expect(screen.getByText('1 item ready to reopen.')).toBeDefined();
  });
});
