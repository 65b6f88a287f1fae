import { describe, expect, it, vi } from 'vitest';
import { captureSurfaceBounds, exportThumbnail, type ExportArea, type ExportStage, type ExportStageNode } from '../../src/editor/stageExport.ts';

function node(rect: ExportArea, shown = true): ExportStageNode & { shown: boolean } {
  return {
    shown,
    getClientRect: () => rect,
    visible(value?: boolean) {
      if (value === undefined) return this.shown;
      this.shown = value;
      return this;
    },
  } as ExportStageNode & { shown: boolean };
}

function fakeStage(surfaces: ExportStageNode[], aids: Record<string, ExportStageNode[]> = {}) {
  const seenDuringRender: boolean[][] = [];
  const toDataURL = vi.fn(() => {
    seenDuringRender.push(Object.values(aids).flat().map((n) => n.visible()));
    return 'data:image/png;base64,AA';
  });
  const stage: ExportStage = {
    find: (selector) => (selector === '.capture-surface' ? surfaces : (aids[selector] ?? [])),
    toDataURL,
    batchDraw: () => undefined,
  };
  return { stage, toDataURL, seenDuringRender };
}

describe('captureSurfaceBounds', () => {
  it('spans every page of a multi-page capture, gaps included', () => {
    const { stage } = fakeStage([node({ x: 10, y: 20, width: 100, height: 50 }), node({ x: 10, y: 90, width: 80, height: 40 })]);
    expect(captureSurfaceBounds(stage)).toEqual({ x: 10, y: 20, width: 100, height: 110 });
  });

  it('gives nothing without a picture or with a bound that is not finite', () => {
    expect(captureSurfaceBounds(fakeStage([]).stage)).toBeUndefined();
    expect(captureSurfaceBounds(fakeStage([node({ x: NaN, y: 0, width: 1, height: 1 })]).stage)).toBeUndefined();
  });
});

describe('exportThumbnail', () => {
  it.each([
    [720, 0.5],
    [100, 2],
    [3600, 0.2],
  ])('a %i px wide area renders at pixel ratio %f', (width, ratio) => {
    const area = { x: 5, y: 6, width, height: 100 };
    const { stage, toDataURL } = fakeStage([node(area)]);
    exportThumbnail(stage);
    expect(toDataURL).toHaveBeenCalledWith({ pixelRatio: ratio, ...area });
  });

  it('renders the whole stage at half size while no picture is shown', () => {
    const { stage, toDataURL } = fakeStage([]);
    exportThumbnail(stage);
    expect(toDataURL).toHaveBeenCalledWith({ pixelRatio: 0.5 });
  });

  it('hides the selection aids while it renders and gives them back afterwards, also after a failure', () => {
    const handles = node({ x: 0, y: 0, width: 1, height: 1 });
    const hiddenBefore = node({ x: 0, y: 0, width: 1, height: 1 }, false);
    const { stage, seenDuringRender } = fakeStage([node({ x: 0, y: 0, width: 360, height: 10 })], {
      Transformer: [handles],
      '.selection-outline': [hiddenBefore],
    });
    exportThumbnail(stage);
    expect(seenDuringRender).toEqual([[false, false]]);
    expect([handles.visible(), hiddenBefore.visible()]).toEqual([true, false]);

    stage.toDataURL = () => {
      throw new Error('tainted');
    };
    expect(() => exportThumbnail(stage)).toThrow('tainted');
    expect(handles.visible()).toBe(true);
  });
});
