import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, renderHook } from '@testing-library/react';
import { createElement, type ReactNode } from 'react';
import { createInputRoad } from '../../src/shared/inputRoad/inputRoad.ts';
import { InputRoadContext } from '../../src/shared/inputRoad/useInputRoad.ts';
import type { Annotation } from '../../src/shared/annotation/types.ts';
import { useAnnotationDrawing, type AnnotationDrawingInput } from '../../src/editor/useAnnotationDrawing.tsx';
import { useHistoryShortcuts, type HistoryShortcutsInput } from '../../src/editor/useHistoryShortcuts.ts';

const rect: Annotation = { id: 'r1', type: 'rectangle', x: 10, y: 10, width: 40, height: 30 };

function drawingInput(overrides: Partial<AnnotationDrawingInput>): AnnotationDrawingInput {
  return {
    activeScreenshot: { id: 's1', width: 640, height: 400 },
    activeTool: 'select',
    setActiveTool: vi.fn(),
    strokeColor: '#ef4444',
    strokeWidth: 3,
    fillColor: 'transparent',
    fontSize: 20,
    lineStyle: 'solid',
    stepCounter: 1,
    incrementStepCounter: vi.fn(),
    annotations: [rect],
    addAnnotation: vi.fn(),
    updateAnnotation: vi.fn(),
    deleteAnnotation: vi.fn(),
    image: null,
    getImageDimensions: () => ({ x: 0, y: 0, width: 640, height: 400 }),
    stageRef: { current: null },
    handleAnnotationInteraction: vi.fn(),
    beginInteraction: vi.fn(),
    endInteraction: vi.fn(),
    isPanningCanvas: false,
    canStartCanvasPan: () => false,
    ...overrides,
  };
}

const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = window) =>
  act(() => void target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init })));

afterEach(cleanup);

/** Renders on a road of its own with the workspace shown or not. */
function onRoad(workspaceShown: boolean) {
  const road = createInputRoad();
  road.setWorkspaceShown(workspaceShown);
  return { wrapper: ({ children }: { children: ReactNode }) => createElement(InputRoadContext.Provider, { value: road }, children) };
}

describe('the drawing controller keys', () => {
  function selectRect(input: AnnotationDrawingInput, workspaceShown = true) {
    const hook = renderHook((props: AnnotationDrawingInput) => useAnnotationDrawing(props), { initialProps: input, ...onRoad(workspaceShown) });
    const node = hook.result.current.selectableNodeProps(rect, false);
    act(() => node.onSelect());
    expect(hook.result.current.selectedAnnotation).toBe(rect);
    return hook;
  }

  it.each(['Delete', 'Backspace'])('%s deletes the selected annotation while the workspace is shown', (key) => {
    const input = drawingInput({});
    const { result } = selectRect(input);
    press(key);
    expect(input.deleteAnnotation).toHaveBeenCalledWith('r1');
    expect(result.current.selectedAnnotation).toBeNull();
  });

  it('leaves the annotations alone while the library or settings are in front', () => {
    const input = drawingInput({});
    const { result } = selectRect(input, false);
    press('Delete');
    press('Backspace');
    expect(input.deleteAnnotation).not.toHaveBeenCalled();
    expect(result.current.selectedAnnotation).toBe(rect);
  });

  it('leaves Backspace typed in a text field to the field', () => {
    const input = drawingInput({});
    selectRect(input);
    const field = document.body.appendChild(document.createElement('textarea'));
    press('Backspace', {}, field);
    field.remove();
    expect(input.deleteAnnotation).not.toHaveBeenCalled();
  });

  it('picks tools by letter, Shift or not, never with Ctrl', () => {
    const input = drawingInput({});
    renderHook(() => useAnnotationDrawing(input), onRoad(true));
    press('R');
    press('a', { shiftKey: true });
    press('c', { ctrlKey: true });
    press('Escape');
    expect(vi.mocked(input.setActiveTool).mock.calls).toEqual([['rectangle'], ['arrow'], ['select']]);
  });

  it('leaves the tool alone while the library or settings are in front', () => {
    const input = drawingInput({});
    renderHook(() => useAnnotationDrawing(input), onRoad(false));
    press('R');
    press('Escape');
    expect(input.setActiveTool).not.toHaveBeenCalled();
  });
});

describe('undo and redo keys', () => {
  function history(overrides: Partial<HistoryShortcutsInput>, workspaceShown = true) {
    const input: HistoryShortcutsInput = { canUndo: true, canRedo: true, undo: vi.fn(), redo: vi.fn(), ...overrides };
    renderHook(() => useHistoryShortcuts(input), onRoad(workspaceShown));
    return input;
  }

  it.each<[string, KeyboardEventInit & { key: string }, 'undo' | 'redo']>([
    ['Ctrl+Z', { key: 'z', ctrlKey: true }, 'undo'],
    ['Meta+Z', { key: 'z', metaKey: true }, 'undo'],
    ['Ctrl+Shift+Z', { key: 'Z', ctrlKey: true, shiftKey: true }, 'redo'],
    ['Ctrl+Y', { key: 'y', ctrlKey: true }, 'redo'],
  ])('%s', (_name, { key, ...init }, operation) => {
    const input = history({});
    press(key, init);
    expect(input[operation]).toHaveBeenCalledTimes(1);
    expect(input[operation === 'undo' ? 'redo' : 'undo']).not.toHaveBeenCalled();
  });

  it('act only while the workspace is shown', () => {
    const input = history({}, false);
    press('z', { ctrlKey: true });
    press('y', { ctrlKey: true });
    expect(input.undo).not.toHaveBeenCalled();
    expect(input.redo).not.toHaveBeenCalled();
  });
});
