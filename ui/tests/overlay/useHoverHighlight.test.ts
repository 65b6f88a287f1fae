import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DetectedElement } from '../../src/overlay/detectedElement.ts';
import { useHoverHighlight, type HoverHighlightContext } from '../../src/overlay/useHoverHighlight.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';

// jsdom's viewport is 1024 × 768; this overlay is unscaled, right of the primary monitor.
const GEOMETRY = { width: 1024, height: 768, screenOffsetX: 1920, screenOffsetY: 0, scaleX: 1, scaleY: 1 };
const BUTTON = { x: 2000, y: 100, width: 120, height: 40, name: 'OK (Button)', type: 'Button' };
const ELSEWHERE = { x: 100, y: 100, width: 300, height: 300, name: 'Files (List)', type: 'List' };

describe('the hover highlight', () => {
  const host = useFakeHost();
  let shown: DetectedElement[] = [];
  beforeEach(() => {
    shown = [];
  });
  // Each test's page stops listening to the window before the next one moves the pointer.
  afterEach(cleanup);
  const context = (patch: Partial<HoverHighlightContext> = {}): HoverHighlightContext => ({
    setDetectedElements: (elements) => {
      shown = elements;
    },
    mode: 'region',
    isReady: true,
    elementDetection: true,
    geometry: () => GEOMETRY,
    ...patch,
  });
  const hover = async (payload: unknown) => {
    await act(async () => host().emitFromBackend('overlay-hover-detected', payload));
  };
  const mount = async (initial: HoverHighlightContext) => {
    const view = renderHook((c: HoverHighlightContext) => useHoverHighlight(c), { initialProps: initial });
    await act(async () => undefined);
    return view;
  };

  it('highlights the chosen element of those on its own monitor', async () => {
    await mount(context());
    await hover({ screenX: 2010, screenY: 110, elements: [ELSEWHERE, BUTTON] });
    expect(shown).toMatchObject([{ x: 80, y: 100, width: 120, height: 40, name: 'OK (Button)' }]);
    // Nothing on this monitor, or a failed detection: no highlight.
    await hover({ screenX: 150, screenY: 110, elements: [ELSEWHERE] });
    expect(shown).toEqual([]);
    await hover({ screenX: 2010, screenY: 110, elements: [BUTTON] });
    await hover({ screenX: 2010, screenY: 110, elements: [], error: 'No non-overlay top-level window found under cursor at (2010, 110)' });
    expect(shown).toEqual([]);
  });

  it.each([
    ['in scrolling mode', { mode: 'scrolling' as const }],
    ['before it is ready', { isReady: false }],
    ['with detection off', { elementDetection: false }],
  ])('does not listen %s', async (_name, patch) => {
    await mount(context(patch));
    await hover({ screenX: 2010, screenY: 110, elements: [BUTTON] });
    expect(shown).toEqual([]);
  });

  const move = async (clientX: number, clientY: number) => {
    await act(async () => {
      window.dispatchEvent(new MouseEvent('mousemove', { clientX, clientY }));
    });
  };
  const asks = () => host().calls.filter((call) => call.command === 'get_elements_at_point').map((call) => call.args);

  it('asks for the elements where the pointer stops and highlights the answer', async () => {
    host().handle('get_elements_at_point', [BUTTON]);
    await mount(context());
    await move(90, 10);
    expect(asks()).toEqual([{ x: 2010, y: 10, hover: true }]);
    expect(shown).toMatchObject([{ name: 'OK (Button)' }]);
    // A hover result, for the pointer's earlier place or for where it is, is not drawn over it.
    await hover({ screenX: 150, screenY: 110, elements: [{ ...BUTTON, x: 1930, name: 'Stale' }] });
    await hover({ screenX: 2010, screenY: 10, elements: [{ x: 1920, y: 0, width: 800, height: 600, name: 'Dialog', type: 'Window' }] });
    expect(shown).toMatchObject([{ name: 'OK (Button)' }]);
    // The pointer goes on to another monitor's overlay.
    await act(async () => {
      document.body.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: null }));
    });
    expect(shown).toEqual([]);
  });

  it.each([
    ['in scrolling mode', { mode: 'scrolling' as const }],
    ['with detection off', { elementDetection: false }],
  ])('asks nothing %s', async (_name, patch) => {
    host().handle('get_elements_at_point', [BUTTON]);
    await mount(context(patch));
    await move(90, 10);
    expect(asks()).toEqual([]);
  });

  it('drops the highlight when detection is switched off', async () => {
    const { rerender } = await mount(context());
    await hover({ screenX: 2010, screenY: 110, elements: [BUTTON] });
    expect(shown).toHaveLength(1);
    rerender(context({ elementDetection: false }));
    await act(async () => undefined);
    expect(shown).toEqual([]);
  });
});
