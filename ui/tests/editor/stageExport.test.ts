import { describe, expect, it, vi } from 'vitest';
import { captureSurfaceBounds, exportStage, exportThumbnail, type ExportArea, type ExportStage, type ExportStageNode } from '../../src/editor/stageExport.ts';
import { renderedBy } from './renderedCanvas.ts';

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
    toCanvas: renderedBy(toDataURL),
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
    [720, 1, 360],
    [720, 0.5, 360],
    [720, 16, 360],
    [100, 1, 200],
    [3840, 1, 360],
    [3840, 0.25, 360],
    // A 4K capture at the highest zoom: the area on screen is 61,440 px across.
    [3840, 16, 360],
    // Thumbnails live in the manifest: a very large picture's is as small as any other's.
    [20000, 0.05, 360],
  ])('a %i px wide picture shown at zoom %f renders a %i px wide thumbnail', (pictureWidth, zoom, thumbnailWidth) => {
    const area = { x: 5, y: 6, width: pictureWidth * zoom, height: 100 };
    const { stage, toDataURL } = fakeStage([node(area)]);
    exportThumbnail(stage, { width: pictureWidth });
    const [options] = toDataURL.mock.calls[0] as unknown as [{ pixelRatio: number }];
    expect(options).toMatchObject(area);
    expect(options.pixelRatio * area.width).toBeCloseTo(thumbnailWidth, 6);
  });

  it.each([
    ['a scrolling capture keeps its top, 360 × 360', 1000, 20000, 0.5, 360],
    ['a short picture keeps its whole height', 1920, 1080, 1, 202.5],
  ])('%s', (_name, pictureWidth, pictureHeight, zoom, thumbnailHeight) => {
    const area = { x: 5, y: 6, width: pictureWidth * zoom, height: pictureHeight * zoom };
    const { stage, toDataURL } = fakeStage([node(area)]);
    exportThumbnail(stage, { width: pictureWidth });
    const [options] = toDataURL.mock.calls[0] as unknown as [{ pixelRatio: number; x: number; y: number; width: number; height: number }];
    expect(options).toMatchObject({ x: 5, y: 6, width: area.width });
    expect(options.pixelRatio * options.width).toBeCloseTo(360, 6);
    expect(options.pixelRatio * options.height).toBeCloseTo(thumbnailHeight, 6);
  });

  it('renders the whole stage at half size while no picture is shown', () => {
    const { stage, toDataURL } = fakeStage([]);
    exportThumbnail(stage, { width: 1920 });
    expect(toDataURL).toHaveBeenCalledWith({ pixelRatio: 0.5 });
  });

  it('hides the selection aids while it renders and gives them back afterwards, also after a failure', () => {
    const handles = node({ x: 0, y: 0, width: 1, height: 1 });
    const hiddenBefore = node({ x: 0, y: 0, width: 1, height: 1 }, false);
    const { stage, seenDuringRender } = fakeStage([node({ x: 0, y: 0, width: 360, height: 10 })], {
      Transformer: [handles],
      '.selection-outline': [hiddenBefore],
    });
    exportThumbnail(stage, { width: 360 });
    expect(seenDuringRender).toEqual([[false, false]]);
    expect([handles.visible(), hiddenBefore.visible()]).toEqual([true, false]);

    stage.toCanvas = renderedBy(() => {
      throw new Error('tainted');
    });
    expect(() => exportThumbnail(stage, { width: 360 })).toThrow('tainted');
    expect(handles.visible()).toBe(true);
  });
});

describe('exportStage', () => {
  it('encodes the rendered canvas in the asked format and then lets its pixels go, also after a failed encoding', () => {
    const { stage } = fakeStage([]);
    const canvases: { width: number; height: number; toDataURL: ReturnType<typeof vi.fn> }[] = [];
    const render = (fails: boolean) => () => {
      const canvas = {
        width: 1920,
        height: 1080,
        toDataURL: vi.fn(() => {
          if (fails) throw new Error('tainted');
          return 'data:image/jpeg;base64,AA';
        }),
      };
      canvases.push(canvas);
      return canvas;
    };
    stage.toCanvas = render(false);
    expect(exportStage(stage, 1, undefined, { mimeType: 'image/jpeg', quality: 0.8 })).toBe('data:image/jpeg;base64,AA');
    stage.toCanvas = render(true);
    expect(() => exportStage(stage, 1)).toThrow('tainted');
    expect(canvases[0]?.toDataURL).toHaveBeenCalledWith('image/jpeg', 0.8);
    expect(canvases.map((c) => [c.width, c.height])).toEqual([
      [0, 0],
      [0, 0],
    ]);
  });
});
