import { afterEach, describe, expect, it, vi } from 'vitest';
import { createInputRoad, type KeyTaker } from '../../src/shared/inputRoad/inputRoad.ts';

const key = (init: KeyboardEventInit = { key: 'Escape' }) => new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
const taker = (takes: boolean) => vi.fn<KeyTaker>(() => takes);

const lifts: (() => void)[] = [];
afterEach(() => {
  for (const lift of lifts.splice(0)) lift();
  document.body.replaceChildren();
});

describe('the input road', () => {
  it.each<[string, { shown: boolean; layers: boolean[] }, string[]]>([
    // [case, the workspace shown, the layers bottom to top (whether each takes the key)], who was offered the key
    ['nothing on top, the workspace shown', { shown: true, layers: [] }, ['workspace']],
    ['nothing on top, another view shown', { shown: false, layers: [] }, []],
    ['a layer that takes it', { shown: true, layers: [true] }, ['layer 0']],
    ['a layer that does not: the workspace still lies under it', { shown: true, layers: [false] }, ['layer 0']],
    ['two layers: the top first, the one under it next', { shown: true, layers: [true, false] }, ['layer 1', 'layer 0']],
    ['two layers that both take it: only the top', { shown: true, layers: [true, true] }, ['layer 1']],
  ])('%s', (_name, { shown, layers }, offered) => {
    const road = createInputRoad();
    road.setWorkspaceShown(shown);
    const seen: string[] = [];
    lifts.push(road.addWorkspaceKeys(() => (seen.push('workspace'), true)));
    layers.forEach((takes, i) => lifts.push(road.addLayer({ takeKey: () => (seen.push(`layer ${i}`), takes) })));
    window.dispatchEvent(key());
    expect(seen).toEqual(offered);
    expect(road.workspaceTakesInput()).toBe(shown && layers.length === 0);
  });

  it('offers the workspace takers in turn until one takes the key, and none of a key already answered', () => {
    const road = createInputRoad();
    const [first, second, third] = [taker(false), taker(true), taker(true)];
    for (const t of [first, second, third]) lifts.push(road.addWorkspaceKeys(t));
    window.dispatchEvent(key());
    expect([first, second, third].map((t) => t.mock.calls.length)).toEqual([1, 1, 0]);

    const answered = key();
    answered.preventDefault();
    window.dispatchEvent(answered);
    expect(first).toHaveBeenCalledTimes(1);
  });

  it('gives the workspace its keys again once the layer is lifted, and stops listening when no one is left', () => {
    const road = createInputRoad();
    const workspace = taker(true);
    const removeWorkspace = road.addWorkspaceKeys(workspace);
    const lift = road.addLayer({});
    window.dispatchEvent(key());
    expect(workspace).not.toHaveBeenCalled();
    lift();
    window.dispatchEvent(key());
    expect(workspace).toHaveBeenCalledTimes(1);

    const removed = vi.spyOn(window, 'removeEventListener');
    removeWorkspace();
    expect(removed).toHaveBeenCalledWith('keydown', expect.any(Function));
    removed.mockRestore();
  });

  it('lets a released Escape whose press never came close the top layer, and no more than that', () => {
    const road = createInputRoad();
    const workspace = taker(true);
    lifts.push(road.addWorkspaceKeys(workspace));
    const layer = taker(true);
    const lift = road.addLayer({ takeKey: layer });
    const up = (init: KeyboardEventInit) => new KeyboardEvent('keyup', { bubbles: true, ...init });

    // The release of a press the page saw is no second Escape.
    window.dispatchEvent(key({ key: 'Escape', code: 'Escape' }));
    window.dispatchEvent(up({ key: 'Escape', code: 'Escape' }));
    expect(layer).toHaveBeenCalledTimes(1);
    // A release alone: the layer gets it; another key's release alone is nobody's.
    window.dispatchEvent(up({ key: 'Escape', code: 'Escape' }));
    window.dispatchEvent(up({ key: 'r', code: 'KeyR' }));
    expect(layer.mock.calls.map(([event]) => event.type)).toEqual(['keydown', 'keyup']);
    // A press whose release went to another window (the window lost the focus) is forgotten.
    window.dispatchEvent(key({ key: 'Escape', code: 'Escape' }));
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(up({ key: 'Escape', code: 'Escape' }));
    expect(layer).toHaveBeenCalledTimes(4);
    // Nor does a lone release reach the workspace, or a layer of a hidden workspace.
    lift();
    window.dispatchEvent(up({ key: 'Escape', code: 'Escape' }));
    expect(workspace).not.toHaveBeenCalled();
    lifts.push(road.addLayer({ takeKey: layer }));
    road.setWorkspaceShown(false);
    window.dispatchEvent(up({ key: 'Escape', code: 'Escape' }));
    window.dispatchEvent(key({ key: 'Escape', code: 'Escape' }));
    expect(layer).toHaveBeenCalledTimes(4);
  });

  it('gives the canvas a wheel turn over its area, not over a layer on it nor while another view is shown', () => {
    const road = createInputRoad();
    const area = document.body.appendChild(document.createElement('div'));
    const stage = area.appendChild(document.createElement('canvas'));
    const form = area.appendChild(document.createElement('form'));
    const field = form.appendChild(document.createElement('textarea'));
    const sidebar = document.body.appendChild(document.createElement('aside'));

    expect(road.wheelIsCanvas(stage, area)).toBe(true);
    expect(road.wheelIsCanvas(sidebar, area)).toBe(false);
    expect(road.wheelIsCanvas(stage, null)).toBe(false);
    const lift = road.addLayer({ element: () => form });
    expect(road.wheelIsCanvas(field, area)).toBe(false);
    expect(road.wheelIsCanvas(stage, area)).toBe(true);
    lift();
    expect(road.wheelIsCanvas(field, area)).toBe(true);
    road.setWorkspaceShown(false);
    expect(road.wheelIsCanvas(stage, area)).toBe(false);
  });

  describe('a copy key no one took', () => {
    const copy = (init: KeyboardEventInit = {}) => key({ key: 'c', code: 'KeyC', ctrlKey: true, ...init });
    const selectText = () => {
      const paragraph = document.body.appendChild(document.createElement('p'));
      paragraph.textContent = 'Screenshot 10:04:05';
      document.getSelection()?.selectAllChildren(paragraph);
    };
    const field = (value: string, from: number, to: number, type = 'text') => {
      const input = document.body.appendChild(document.createElement('input'));
      input.type = type;
      input.value = value;
      input.focus();
      input.setSelectionRange(from, to);
    };
    afterEach(() => {
      document.getSelection()?.removeAllRanges();
      (document.activeElement as HTMLElement | null)?.blur?.();
    });

    it.each<[string, { shown?: boolean; layer?: boolean; init?: KeyboardEventInit; page?: () => void }, boolean]>([
      // [case, the view and what is selected], whether the press is stopped before the web view's own Copy
      ['another view, nothing selected', { shown: false }, true],
      ['another view, Ctrl+Insert, nothing selected', { shown: false, init: { key: 'Insert', code: 'Insert' } }, true],
      ['another view, text selected on the page', { shown: false, page: selectText }, false],
      ['another view, text selected in a field', { shown: false, page: () => field('/home/me/Pictures', 6, 8) }, false],
      ['another view, a field with only its caret', { shown: false, page: () => field('/home/me/Pictures', 3, 3) }, true],
      ['another view, a password field with its text selected', { shown: false, page: () => field('secret', 0, 6, 'password') }, true],
      ['a layer over the workspace that takes no copy, nothing selected', { layer: true }, true],
      ['a layer over the workspace, text selected in it', { layer: true, page: selectText }, false],
      ['another view, Ctrl+Shift+C (no Copy of the web view)', { shown: false, init: { key: 'C', shiftKey: true } }, false],
      ['another view, C alone', { shown: false, init: { ctrlKey: false } }, false],
    ])('%s', (_name, { shown = true, layer = false, init, page }, stopped) => {
      const road = createInputRoad();
      road.setWorkspaceShown(shown);
      lifts.push(road.addWorkspaceKeys(taker(false)));
      if (layer) lifts.push(road.addLayer({ takeKey: () => false }));
      page?.();
      const press = copy(init);
      window.dispatchEvent(press);
      expect(press.defaultPrevented).toBe(stopped);
    });
  });
});
