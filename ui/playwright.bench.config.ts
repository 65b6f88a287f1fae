import { defineConfig } from '@playwright/test';
import base from './playwright.config.ts';

// Page benchmarks: they print figures and assert no timing. Run with `npx playwright test -c playwright.bench.config.ts`.
export default defineConfig({ ...base, testDir: 'bench', testMatch: '*.bench.ts', outputDir: 'test-results/bench' });
