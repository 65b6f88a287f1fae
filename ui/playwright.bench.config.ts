import { defineConfig } from '@playwright/test';
import base from './playwright.config.ts';

// The page benchmarks: one at a time, so their figures are not shared with other pages' work.
export default defineConfig({
  ...base,
  testDir: 'bench',
  testMatch: '*.bench.ts',
  workers: 1,
  timeout: 300_000,
});
