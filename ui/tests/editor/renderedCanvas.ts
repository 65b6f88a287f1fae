import type { RenderedCanvas, StageRenderOptions } from '../../src/editor/stageExport.ts';

/** A fake stage's rendering: a canvas that encodes to what `render` answers for its options. */
export function renderedBy(render: (options: StageRenderOptions) => string): (options: StageRenderOptions) => RenderedCanvas {
  return (options) => {
    const url = render(options);
    return { width: 1, height: 1, toDataURL: () => url };
  };
}
