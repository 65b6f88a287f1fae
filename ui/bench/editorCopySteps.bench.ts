// The page's steps of a copy of an annotated 1920 × 1080 capture, in Chromium: rendering and PNG
// encoding of the canvas as a data URL (what the stage export does), the data URL's bytes by the
// former character-by-character decoding and by the current one, and, for comparison, the
// asynchronous blob encoding. The bytes' way to the back end is bench/bridge_bytes_bench.cpp's,
// the whole key press to the clipboard bench/editor-copy-figures'. It prints figures only.
import { test } from '@playwright/test';
import { dataUrlToBytes } from '../src/editor/clipboardImage.ts';

test('copy steps of an annotated 1920 × 1080 capture', async ({ page }) => {
  await page.goto('/');
  const figures = await page.evaluate(
    async ([decodeSource]) => {
      const decode = new Function(`return ${decodeSource as string}`)() as (url: string) => Uint8Array;
      const canvas = document.createElement('canvas');
      canvas.width = 1920;
      canvas.height = 1080;
      const context = canvas.getContext('2d') as CanvasRenderingContext2D;
      // Noise: the worst a desktop can be for the encoder, with an arrow drawn on it.
      const pixels = context.createImageData(1920, 1080);
      let seed = 2463534242;
      for (let at = 0; at < pixels.data.length; at += 4) {
        seed ^= seed << 13;
        seed ^= seed >>> 17;
        seed ^= seed << 5;
        pixels.data.set([seed & 255, (seed >>> 8) & 255, (seed >>> 16) & 255, 255], at);
      }
      const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;
      const time = async (work: () => unknown) => {
        const times: number[] = [];
        for (let round = 0; round < 5; round++) {
          const started = performance.now();
          await work();
          times.push(performance.now() - started);
        }
        return median(times);
      };
      let url = '';
      const encode = await time(() => {
        context.putImageData(pixels, 0, 0);
        context.strokeStyle = '#ef4444';
        context.lineWidth = 4;
        context.beginPath();
        context.moveTo(800, 500);
        context.lineTo(1100, 620);
        context.stroke();
        url = canvas.toDataURL('image/png');
      });
      const comma = url.indexOf(',');
      const formerBytes = await time(() => Uint8Array.from(atob(url.slice(comma + 1)), (c) => c.charCodeAt(0)));
      const currentBytes = await time(() => decode(url));
      const blob = await time(() => new Promise<void>((done) => canvas.toBlob(() => done(), 'image/png')));
      return { encode, formerBytes, currentBytes, blob, megabytes: (url.length - comma - 1) * 0.75 / 1e6 };
    },
    [dataUrlToBytes.toString()],
  );
  console.log(`[figure] copy steps in the page, PNG of ${figures.megabytes.toFixed(1)} MB (medians of 5):`);
  console.log(`  render and encode as a data URL   ${figures.encode.toFixed(0)} ms`);
  console.log(`  data URL -> bytes, former         ${figures.formerBytes.toFixed(0)} ms`);
  console.log(`  data URL -> bytes, current        ${figures.currentBytes.toFixed(0)} ms`);
  console.log(`  encode as a blob (asynchronous)   ${figures.blob.toFixed(0)} ms`);
});
