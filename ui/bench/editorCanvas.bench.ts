// Figures of the editor canvas in Chromium: the first paint of a 4K capture that carries 200
// annotations, the frames of a rectangle drag of 120 moves over it, and the frames of a zoom from
// the fit to 800 %. It prints figures; it asserts nothing about them.
import { test } from '@playwright/test';
import type { Annotation } from '../src/shared/annotation/types.ts';
import { openMainPage } from '../e2e/mainPageHost.ts';
import { solidPngBase64 } from '../e2e/pngFixture.ts';

const WIDTH = 3840;
const HEIGHT = 2160;
const KINDS = ['rectangle', 'ellipse', 'arrow', 'line', 'freehand', 'highlight', 'text', 'textbox', 'speech', 'step', 'blur', 'pixelate'] as const;

function mixedAnnotations(count: number): Annotation[] {
  return Array.from({ length: count }, (_, i) => {
    const type = KINDS[i % KINDS.length] ?? 'rectangle';
    const x = 100 + ((i * 373) % (WIDTH - 400));
    const y = 100 + ((i * 211) % (HEIGHT - 300));
    const base = { id: `a${i}`, type, x, y, strokeColor: '#ef4444', strokeWidth: 3, fillColor: 'transparent' };
    switch (type) {
      case 'ellipse':
        return { ...base, radiusX: 60, radiusY: 40, startX: x - 60, startY: y - 40 };
      case 'arrow':
      case 'line':
        return { ...base, points: [x, y, x + 180, y + 90] };
      case 'freehand':
        return { ...base, points: Array.from({ length: 40 }, (_, k) => (k % 2 === 0 ? x + k * 6 : y + Math.sin(k) * 30)) };
      case 'text':
        return { ...base, text: `Note ${i}`, fontSize: 20, width: 200 };
      case 'textbox':
      case 'speech':
        return { ...base, width: 200, height: 90, text: `Box ${i}`, fontSize: 16, tailX: x + 40, tailY: y + 140 };
      case 'step':
        return { ...base, stepNumber: i, radius: 20 };
      default:
        return { ...base, width: 180, height: 110 };
    }
  });
}

declare global {
  interface Window {
    __frames?: number[];
    __probe?: { stop(): void };
  }
}

/** Records, per displayed frame, the main-thread time from the frame's first input or animation callback to just after it was painted. */
function startFrameProbe() {
  const frames: number[] = [];
  let frameStart: number | undefined;
  let running = true;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    if (frameStart !== undefined) frames.push(performance.now() - frameStart);
    frameStart = undefined;
  };
  const onInput = () => {
    frameStart ??= performance.now();
  };
  window.addEventListener('mousemove', onInput, true);
  window.addEventListener('wheel', onInput, true);
  const tick = () => {
    if (!running) return;
    frameStart ??= performance.now();
    channel.port2.postMessage(null);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  window.__frames = frames;
  window.__probe = {
    stop() {
      running = false;
      window.removeEventListener('mousemove', onInput, true);
      window.removeEventListener('wheel', onInput, true);
    },
  };
}

function summary(name: string, values: number[]) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
  console.log(`[figure] ${name}: median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms per frame over ${sorted.length} frames`);
}

test('editor canvas: first paint, a rectangle drag and a zoom on a 4K capture with 200 annotations', async ({ page }) => {
  await openMainPage(page);
  await page.setViewportSize({ width: 1600, height: 1000 });
  const png = solidPngBase64(WIDTH, HEIGHT, [40, 120, 200, 255]);

  const firstPaint = await page.evaluate(
    ({ png, width, height, annotations }) =>
      new Promise<number>((resolve) => {
        const data = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
        const arrived = performance.now();
        window.__emitFromHost?.('native-screenshot-captured', { data, width, height, annotations, annotationCoordinateSpace: 'image-local' });
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now() - arrived);
        const check = () => {
          const konva = (window as unknown as { Konva?: { stages: { find(s: string): unknown[] }[] } }).Konva;
          const shown = konva?.stages.some((stage) => stage.find('.capture-surface').length > 0);
          // Drawn in this frame: measured once it has been painted.
          if (shown) requestAnimationFrame(() => channel.port2.postMessage(null));
          else requestAnimationFrame(check);
        };
        check();
      }),
    { png, width: WIDTH, height: HEIGHT, annotations: mixedAnnotations(200) },
  );
  console.log(`[figure] capture arrival -> first paint of the 4K picture with 200 annotations: ${firstPaint.toFixed(1)} ms`);

  const stage = page.getByTestId('editor-stage');
  const box = await stage.boundingBox();
  if (!box) throw new Error('no stage');

  await page.keyboard.press('r');
  const startX = box.x + box.width * 0.3;
  const startY = box.y + box.height * 0.3;
  await page.evaluate(startFrameProbe);
  await page.mouse.move(startX, startY);
  await page.mouse.down();
  for (let i = 1; i <= 120; i++) await page.mouse.move(startX + i * 3, startY + i * 2);
  await page.mouse.up();
  const drag = await page.evaluate(() => {
    window.__probe?.stop();
    return window.__frames ?? [];
  });
  summary('rectangle drag of 120 moves over 200 annotations', drag);

  await page.evaluate(startFrameProbe);
  const zoomed = await page.evaluate(() => performance.now());
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down('Control');
  const shown = page.getByTitle('Current zoom');
  while (Number.parseInt((await shown.textContent()) ?? '0', 10) < 800) await page.mouse.wheel(0, -120);
  await page.keyboard.up('Control');
  const zoom = await page.evaluate((from) => {
    window.__probe?.stop();
    return { frames: window.__frames ?? [], total: performance.now() - from };
  }, zoomed);
  summary(`zoom from the fit to ${(await shown.textContent()) ?? ''} by Ctrl+wheel`, zoom.frames);
  console.log(`[figure] zoom from the fit to 800 %: ${zoom.total.toFixed(1)} ms in all`);
});
