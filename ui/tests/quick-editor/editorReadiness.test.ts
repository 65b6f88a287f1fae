import { describe, expect, it } from 'vitest';
import { editorReadiness } from '../../src/quick-editor/editorReadiness.ts';
import type { HandedAnswer } from '../../src/quick-editor/handedPart.ts';

const part = { canvas: {} as HTMLCanvasElement, part: { x: 0, y: 0, width: 4, height: 4 } } as unknown as HandedAnswer;

describe("the quick editor's readiness for copy and save", () => {
  it.each([
    ['the picture is in', true, part, false, { pixelsComing: false, looksReady: true }],
    ['the part is asked for', false, 'asking', true, { pixelsComing: true, looksReady: true }],
    // The part did not come, or does not cover the region: the whole picture is on its way.
    ['the whole picture is read after no part came', false, null, true, { pixelsComing: true, looksReady: true }],
    ['the whole picture is read after a part too small', false, part, true, { pixelsComing: true, looksReady: true }],
    ['nothing more will come', false, null, false, { pixelsComing: false, looksReady: false }],
    ['no part was asked and nothing loads', false, undefined, false, { pixelsComing: false, looksReady: false }],
  ] as const)('when %s', (_name, isReady, handed, loading, expected) => {
    expect(editorReadiness(isReady, handed, loading)).toEqual(expected);
  });
});
