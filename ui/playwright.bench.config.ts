import { defineConfig } from '@playwright/test';
import base from './playwright.config.ts';

// Page benchmarks: they print figures and assert no timing, one at a time so their figures are
// not shared with other pages' work. Run with `npx playwright test -c playwright.bench.config.ts`.
export default defineConfig({
  ...base,
  testDir: 'bench',
  testMatch: '*.bench.ts',
  outputDir: 'test-results/bench',
  workers: 1,
  timeout: 300_000,
});
