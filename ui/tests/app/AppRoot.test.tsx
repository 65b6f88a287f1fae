import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { AppRoot } from '../../src/app/AppRoot.tsx';

afterEach(() => {
  cleanup();
  delete window.__TARN__;
  document.documentElement.style.backgroundColor = '';
  document.body.style.backgroundColor = '';
});

const settle = () => act(() => new Promise((done) => setTimeout(done)));

describe('AppRoot', () => {
  it.each([
    ['without a host, as the main window', undefined, true],
    ['the label injected by the host', 'main', true],
    ['a label that only starts with "overlay"', 'overlays', true],
    ['the first overlay', 'overlay', false],
    ['a later overlay', 'overlay-3', false],
  ])('%s', async (_name, label, isMain) => {
    // Outside a full host the settings reads fail and fall back to their defaults.
    const quiet = [vi.spyOn(console, 'info'), vi.spyOn(console, 'warn')].map((spy) => spy.mockImplementation(() => undefined));
    if (label) window.__TARN__ = { label };
    const { container } = render(<AppRoot />);
    await settle();

    if (isMain) {
      expect(screen.getByRole('img', { name: 'TarnScreenshot' })).toBeDefined();
      expect(screen.getByRole('complementary', { name: 'Capture sidebar' })).toBeDefined();
    } else {
      expect(container.innerHTML).toBe('');
      expect(document.body.style.backgroundColor).toBe('transparent');
    }
    for (const spy of quiet) spy.mockRestore();
  });
});
