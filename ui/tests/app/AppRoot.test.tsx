import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { AppRoot } from '../../src/app/AppRoot.tsx';
import { createFakeHost } from '../../src/bridge/fake.ts';
import { scriptOverlayHost } from '../overlay/overlayHarness.tsx';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete window.__TARN__;
  document.documentElement.style.backgroundColor = '';
  document.body.style.backgroundColor = '';
});

function overlayHost(label: string) {
  const host = createFakeHost({ label });
  scriptOverlayHost(host);
  return host;
}

const settle = () => act(() => new Promise((done) => setTimeout(done)));

describe('AppRoot', () => {
  // The pages' modules, and the parts they fetch once painted, are read once ahead, so the root's
  // own loads finish within the queries' wait and none is still loading when the tests end.
  beforeAll(async () => {
    await Promise.all([
      import('../../src/app/MainPage.tsx'),
      import('../../src/app/OverlayRoot.tsx'),
      import('../../src/quick-editor/QuickAnnotateEditor.tsx'),
      import('../../src/workspace/EditorStage.tsx'),
    ]);
  }, 60_000);

  it.each([
    ['without a host, as the main window', undefined, true],
    ['the label injected by the host', 'main', true],
    ['a label that only starts with "overlay"', 'overlays', true],
    ['the first overlay', 'overlay', false],
    ['a later overlay', 'overlay-3', false],
  ])('%s', async (_name, label, isMain) => {
    // Outside a full host the settings reads fail and fall back to their defaults.
    const quiet = [vi.spyOn(console, 'info'), vi.spyOn(console, 'warn')].map((spy) => spy.mockImplementation(() => undefined));
    if (label) window.__TARN__ = isMain ? { label } : overlayHost(label);
    const { container } = render(<AppRoot />);
    await settle();

    if (isMain) {
      // Each page is a chunk of its own, shown once loaded.
      expect(await screen.findByRole('img', { name: 'TarnScreenshot' })).toBeDefined();
      expect(screen.getByRole('complementary', { name: 'Capture sidebar' })).toBeDefined();
    } else {
      expect((await screen.findByRole('status')).textContent).toBe('Click to snap window or drag to select region - drag handles to resize - ESC to cancel');
      expect(screen.getByRole('button', { name: '×' })).toBeDefined();
      expect(container.querySelector('header, aside')).toBeNull();
      expect(document.body.style.backgroundColor).toBe('transparent');
    }
    for (const spy of quiet) spy.mockRestore();
  });
});
