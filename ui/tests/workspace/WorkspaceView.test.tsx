import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { NewScreenshot } from '../../src/shared/screenshot.ts';
import { AppProvider } from '../../src/app/store/AppProvider.tsx';
import type { AppContextValue } from '../../src/shared/store/appContext.ts';
import { useApp } from '../../src/shared/store/useApp.ts';
import { WorkspaceView } from '../../src/workspace/WorkspaceView.tsx';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { scriptCaptureHost } from '../capture/flowHarness.tsx';

// The stage draws on canvases, which the test document has not; its pixels are checked in the page tests.
vi.mock('../../src/workspace/EditorStage.tsx', () => ({ EditorStage: () => null }));

const settle = () => act(() => new Promise((done) => setTimeout(done)));

describe('WorkspaceView', () => {
  const host = useFakeHost();
  let store: AppContextValue | undefined;

  beforeEach(() => {
    scriptCaptureHost(host());
    host().handle('get_windows', []);
    host().handle('capture_screen', { data: new Uint8Array([1]), width: 1920, height: 1080 });
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  async function renderWorkspace() {
    function Probe() {
      store = useApp();
      return null;
    }
    render(
      <AppProvider>
        <Probe />
        <WorkspaceView isActiveView />
      </AppProvider>,
    );
    await settle();
  }
  const open = (screenshot: NewScreenshot) => act(() => store?.addScreenshot(screenshot));

  it('offers a capture in the current mode while nothing is open', async () => {
    await renderWorkspace();
    expect(screen.getByRole('status').textContent).toBe('ReadyModeRegion');
    fireEvent.click(screen.getByRole('button', { name: /Capture region/ }));
    await settle();
    expect(host().calls.map((c) => c.command)).toContain('start_region_selection');

    act(() => store?.setCaptureMode('window'));
    fireEvent.click(screen.getByRole('button', { name: /Capture window/ }));
    await settle();
    expect(screen.getByRole('dialog', { name: 'Select a window' })).toBeDefined();
    expect(screen.getByText('Open a window or refresh after changing desktop spaces.')).toBeDefined();
  });

  it('shows the open screenshot with its size, time and zoom, and captures from the floating button', async () => {
    await renderWorkspace();
    open({ id: 's1', name: 'Shot', dataUrl: 'blob:tarn/s1', timestamp: new Date(2026, 2, 7, 9, 5).getTime(), width: 1920, height: 1080 });
    const status = screen.getByRole('status');
    // 1920 × 1080 in the 800 × 600 area measured before the first layout fits at 30 %.
    expect(status.textContent).toContain('1920 × 1080');
    expect(status.textContent).toContain('30%');
    expect(status.textContent).toMatch(/09.05/);
    expect(screen.getByTestId('editor-stage').dataset.annotationCount).toBe('0');

    act(() => store?.setCaptureMode('fullscreen'));
    const button = screen.getByRole('button', { name: 'Capture All Screens' });
    expect(button.getAttribute('title')).toBe('Capture All Screens');
    fireEvent.click(button);
    await settle();
    expect(host().calls.find((c) => c.command === 'capture_screen')?.args).toEqual({ mode: 'fullscreen', copyToCb: true, restoreWindow: true });
  });
});
