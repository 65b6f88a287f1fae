import { act, renderHook } from '@testing-library/react';
import { vi } from 'vitest';
import type { FakeHost } from '../../src/bridge/fake.ts';
import { useCaptureFlow, type CaptureFlowInput } from '../../src/capture/useCaptureFlow.ts';

/** Lets replies, timers and frames up to `ms` from now run. */
export const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

/** Replies for every command a capture may send, so a test scripts only what it is about. */
export function scriptCaptureHost(host: FakeHost, settings: Record<string, unknown> = {}): void {
  for (const [command, reply] of Object.entries({
    get_settings: settings,
    take_initial_capture_mode: null,
    main_page_listening: null,
    'window.show': null,
    'window.unminimize': null,
    'window.set_focus': null,
    'image.from_bytes': 3,
    'clipboard.write_image': null,
    'resources.close': null,
    'dialog.message': null,
    record_diagnostic_event: null,
    auto_save_image: '/shots/a.png',
    start_region_selection: null,
    start_scrolling_selection: null,
    'fs.read_file': new Uint8Array([137, 80, 78, 71]),
  })) {
    host.handle(command, reply);
  }
}

export function renderCaptureFlow(overrides: Partial<CaptureFlowInput> = {}) {
  const initial: CaptureFlowInput = {
    isActiveView: true,
    stageRef: null,
    image: null,
    dimensions: { width: 1200, height: 800 },
    activeScreenshot: null,
    annotations: [],
    captureMode: 'region',
    isInteractionLocked: () => false,
    addScreenshot: vi.fn(),
    updateScreenshotThumbnail: vi.fn(),
    setCaptureMode: vi.fn(),
    ...overrides,
  };
  const hook = renderHook((props: CaptureFlowInput) => useCaptureFlow(props), { initialProps: initial });
  return {
    ...hook,
    input: initial,
    update: (changes: Partial<CaptureFlowInput>) => hook.rerender({ ...initial, ...changes }),
  };
}
