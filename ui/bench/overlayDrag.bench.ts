import { expect, test, type Page } from '@playwright/test';
import { MONITORS, openPages, overlayHost, ready } from '../e2e/overlayPages.ts';

declare global {
  interface Window {
    __dragTimes?: { cause: Map<number, number>; drawn: Map<number, number> };
  }
}

const MOVES = 120;
const TOP = 300;

/**
 * Records, per selection height, when the cause of a redraw arrived (the pointer move on the
 * overlay that follows the pointer, the drag event on the other) and when the frame that shows
 * the new height was drawn. Times are epoch milliseconds, so both pages compare.
 */
async function instrument(page: Page, cause: 'pointer' | 'event') {
  await page.evaluate(
    ({ cause, top }) => {
      const now = () => performance.timeOrigin + performance.now();
      // The first arrival counts: later ones for the same height find it drawn already.
      const first = (map: Map<number, number>, key: number) => void (map.has(key) || map.set(key, now()));
      const times = { cause: new Map<number, number>(), drawn: new Map<number, number>() };
      window.__dragTimes = times;
      if (cause === 'pointer') {
        window.addEventListener('mousemove', (e) => first(times.cause, Math.round(e.clientY) - top), true);
      } else {
        const deliver = window.__emitFromHost;
        window.__emitFromHost = (event, payload) => {
          const move = payload as { currentY?: number } | null;
          if (event === 'overlay-drag-move' && typeof move?.currentY === 'number') first(times.cause, move.currentY - top);
          deliver?.(event, payload);
        };
      }
      new MutationObserver(() => {
        const box = document.querySelector<HTMLElement>('[data-testid="overlay-selection"]');
        const height = box ? Math.round(box.getBoundingClientRect().height) : null;
        if (height === null || times.drawn.has(height)) return;
        requestAnimationFrame(() => times.drawn.set(height, now()));
      }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
    },
    { cause, top: TOP },
  );
}

async function latencies(page: Page): Promise<number[]> {
  return page.evaluate(() => {
    const times = window.__dragTimes;
    if (!times) return [];
    return [...times.drawn].flatMap(([height, drawn]) => {
      const cause = times.cause.get(height);
      return cause === undefined ? [] : [drawn - cause];
    });
  });
}

function summary(name: string, values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
  return `${name}: ${sorted.length} frames, median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${at(1).toFixed(2)} ms`;
}

test('drag across two monitors: pointer move or drag event to the drawn selection', async ({ browser }) => {
  const { pages } = await openPages(browser, MONITORS.map((m) => overlayHost(m)));
  const [left, right] = pages as [Page, Page];
  for (const page of pages) await ready(page);
  await instrument(left, 'pointer');
  await instrument(right, 'event');

  await left.mouse.move(1000, TOP);
  await left.mouse.down();
  for (let i = 1; i <= MOVES; i++) await left.mouse.move(1300 + i, TOP + 10 + i);
  await expect.poll(async () => (await latencies(right)).length).toBeGreaterThan(0);
  await left.mouse.up();

  // The drag events reach the right overlay through the test's relay, so its figure starts at
  // the event's arrival there: the page's own work, not the relay's.
  console.log(summary('overlay with the pointer (move → frame)', await latencies(left)));
  console.log(summary('mirroring overlay (drag event → frame)', await latencies(right)));
});
