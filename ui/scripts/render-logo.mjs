// Renders the Logo component to src/assets/logo.png (660 × 660, transparent corners) with the
// system Chromium, so the PNG and the page's inline mark stay one design.
// Run after changing Logo.tsx: npm run logo
import { writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { createServer } from 'vite';
import { chromium } from 'playwright';

const SIZE = 660;
const root = fileURLToPath(new URL('..', import.meta.url));
const out = fileURLToPath(new URL('../src/assets/logo.png', import.meta.url));

const vite = await createServer({ root, configFile: false, logLevel: 'error', server: { middlewareMode: true } });
let svg;
try {
  const { Logo } = await vite.ssrLoadModule('/src/app/titleBar/Logo.tsx');
  svg = renderToStaticMarkup(createElement(Logo, { size: SIZE }));
} finally {
  await vite.close();
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox'] });
try {
  const page = await browser.newPage({ viewport: { width: SIZE, height: SIZE }, deviceScaleFactor: 1 });
  await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
  const png = await page.locator('svg').screenshot({ omitBackground: true });
  await writeFile(out, png);
} finally {
  await browser.close();
}
console.log(`wrote ${out}`);
