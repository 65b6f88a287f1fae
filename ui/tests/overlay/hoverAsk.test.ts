import { beforeEach, describe, expect, it } from 'vitest';
import type { DetectedElement } from '../../src/overlay/detectedElement.ts';
import { createHoverAsk, REST_RECHECK_MAX_MS, REST_RECHECK_MS, REST_RECHECKS, type HoverAsk } from '../../src/overlay/hoverAsk.ts';
import type { ScreenPoint } from '../../src/overlay/overlayGeometry.ts';
import type { ElementCandidate } from '../../src/overlay/snapCandidate.ts';

// jsdom's viewport is 1024 × 768; this overlay is unscaled, right of the primary monitor.
const GEOMETRY = { width: 1024, height: 768, screenOffsetX: 1920, screenOffsetY: 0, scaleX: 1, scaleY: 1 };
const OK = { x: 2000, y: 100, width: 120, height: 40, name: 'OK', type: 'Button' };
const CANCEL = { x: 2200, y: 100, width: 120, height: 40, name: 'Cancel', type: 'Button' };

interface Search {
  point: ScreenPoint;
  answer(elements: ElementCandidate[]): Promise<void>;
  fail(error: string): Promise<void>;
}

describe('the highlight asked for where the pointer stops', () => {
  let searches: Search[];
  let shown: string[][];
  let ask: HoverAsk;
  // The second looks where the pointer rests, waiting to be run.
  let rechecks: { ms: number; run(): void; cancelled: boolean }[];
  const runRecheck = async () => {
    const due = rechecks.filter((r) => !r.cancelled);
    expect(due).toHaveLength(1);
    rechecks = [];
    due[0]!.run();
    await settle();
  };
  // Lets the answer's handlers and any follow-up search run.
  const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

  beforeEach(() => {
    searches = [];
    shown = [];
    rechecks = [];
    ask = createHoverAsk({
      later: (run, ms) => {
        const recheck = { ms, run, cancelled: false };
        rechecks.push(recheck);
        return () => {
          recheck.cancelled = true;
        };
      },
      geometry: () => GEOMETRY,
      elementsAt: (point) =>
        new Promise<ElementCandidate[]>((resolve, reject) => {
          searches.push({
            point,
            answer: (elements) => (resolve(elements), settle()),
            fail: (error) => (reject(error), settle()),
          });
        }),
      show: (elements: DetectedElement[]) => shown.push(elements.map((element) => element.name)),
    });
  });

  it('asks at once for the screen point and highlights the best answer', async () => {
    ask.pointerAt(100, 110);
    expect(searches.map((s) => s.point)).toEqual([{ x: 2020, y: 110 }]);
    await searches[0]!.answer([{ x: 1920, y: 0, width: 800, height: 600, name: 'Dialog', type: 'Window' }, OK]);
    expect(shown).toEqual([['OK']]);
    // Resting there, or moving within the same screen pixel, asks nothing more.
    ask.pointerAt(100, 110);
    expect(searches).toHaveLength(1);
  });

  it('keeps one search at a time and asks for the newest place when its answer comes', async () => {
    ask.pointerAt(100, 110);
    ask.pointerAt(150, 110);
    ask.pointerAt(300, 110);
    expect(searches).toHaveLength(1);
    // The pointer has left OK for Cancel: OK's answer is not drawn.
    await searches[0]!.answer([OK]);
    expect(shown).toEqual([]);
    expect(searches.map((s) => s.point)).toEqual([
      { x: 2020, y: 110 },
      { x: 2220, y: 110 },
    ]);
    await searches[1]!.answer([CANCEL]);
    expect(shown).toEqual([['Cancel']]);
  });

  it('draws an answer for a place the pointer left while the pointer is still on its element', async () => {
    ask.pointerAt(100, 110);
    ask.pointerAt(110, 115);
    await searches[0]!.answer([OK]);
    expect(shown).toEqual([['OK']]);
    await searches[1]!.answer([OK]);
    expect(shown).toEqual([['OK'], ['OK']]);
  });

  it.each([
    ['a failed search', (search: Search) => search.fail('No non-overlay top-level window found under cursor at (2020, 110)')],
    ['an answer with nothing on this monitor', (search: Search) => search.answer([{ ...OK, x: 100 }])],
  ])('clears the highlight after %s', async (_name, end) => {
    ask.pointerAt(100, 110);
    await end(searches[0]!);
    expect(shown).toEqual([[]]);
  });

  it('drops the answers that come after it is closed', async () => {
    ask.pointerAt(100, 110);
    ask.pointerAt(300, 110);
    ask.close();
    await searches[0]!.answer([OK]);
    expect(shown).toEqual([]);
    expect(searches).toHaveLength(1);
  });

  it('drops its highlight, and the answers still to come, once the pointer leaves for another overlay', async () => {
    expect(ask.pointer()).toBeNull();
    ask.pointerAt(100, 110);
    expect(ask.pointer()).toEqual({ x: 2020, y: 110 });
    await searches[0]!.answer([OK]);
    ask.pointerAt(300, 110);
    ask.pointerLeft();
    expect(ask.pointer()).toBeNull();
    await searches[1]!.answer([CANCEL]);
    expect(shown).toEqual([['OK'], []]);
  });

  describe('where the pointer rests', () => {
    const WINDOW = { x: 1920, y: 0, width: 800, height: 600, name: 'Dialog', type: 'Window' };

    it('asks again until two answers agree, so a search that ran out of time and found only the window is mended', async () => {
      ask.pointerAt(100, 110);
      await searches[0]!.answer([WINDOW]);
      expect(shown).toEqual([['Dialog']]);
      expect(rechecks.map((r) => r.ms)).toEqual([REST_RECHECK_MS]);
      await runRecheck();
      await searches[1]!.answer([WINDOW, OK]);
      expect(shown).toEqual([['Dialog'], ['OK']]);
      await runRecheck();
      // The same answer again: settled, and drawn no second time.
      await searches[2]!.answer([WINDOW, OK]);
      expect(shown).toEqual([['Dialog'], ['OK']]);
      expect(rechecks).toEqual([]);
      expect(searches.map((s) => s.point)).toEqual(Array(3).fill({ x: 2020, y: 110 }));
    });

    it('asks again after a failed search as well', async () => {
      ask.pointerAt(100, 110);
      await searches[0]!.fail('The accessibility helper ended: it was replaced');
      await runRecheck();
      await searches[1]!.answer([OK]);
      expect(shown).toEqual([[], ['OK']]);
    });

    it.each([
      ['the window alone', (search: Search) => search.answer([WINDOW])],
      ['a failure', (search: Search) => search.fail('The accessibility answer took longer than 80 ms')],
    ])('keeps asking, each pause longer, while every answer is %s, until the control comes', async (_name, cutShort) => {
      // A busy machine: the searches run out of time again and again, and agree on it.
      const answers = 7;
      ask.pointerAt(100, 110);
      const pauses: number[] = [];
      for (let i = 0; i < answers; ++i) {
        await cutShort(searches[i]!);
        pauses.push(rechecks.find((r) => !r.cancelled)?.ms ?? 0);
        await runRecheck();
      }
      expect(pauses).toEqual([1, 2, 4, 8, 16, 16, 16].map((n) => Math.min(REST_RECHECK_MS * n, REST_RECHECK_MAX_MS)));
      await searches[answers]!.answer([WINDOW, OK]);
      expect(shown.at(-1)).toEqual(['OK']);
      expect(shown.length).toBeLessThanOrEqual(2);
    });

    it('keeps the control it found when a later answer there holds the window alone', async () => {
      ask.pointerAt(100, 110);
      await searches[0]!.answer([WINDOW, OK]);
      await runRecheck();
      await searches[1]!.answer([WINDOW]);
      expect(shown).toEqual([['OK']]);
      expect(rechecks).toEqual([]);
    });

    it(`asks again at most ${REST_RECHECKS} times when every answer differs`, async () => {
      ask.pointerAt(100, 110);
      for (let i = 0; i <= REST_RECHECKS; ++i) {
        await searches[i]!.answer([{ ...OK, width: 100 + i }]);
        if (i < REST_RECHECKS) await runRecheck();
      }
      expect(searches).toHaveLength(REST_RECHECKS + 1);
      expect(rechecks).toEqual([]);
    });

    it.each([
      ['the pointer moves on', () => ask.pointerAt(300, 110)],
      ['the pointer leaves for another overlay', () => ask.pointerLeft()],
      ['the overlay closes', () => ask.close()],
    ])('asks nothing again once %s', async (_name, leave) => {
      ask.pointerAt(100, 110);
      await searches[0]!.answer([WINDOW]);
      leave();
      expect(rechecks.every((r) => r.cancelled)).toBe(true);
      expect(searches.slice(1).every((s) => s.point.x !== 2020)).toBe(true);
    });
  });
});
