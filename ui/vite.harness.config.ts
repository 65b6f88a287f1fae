import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// A test-only page that mounts the annotation scene pieces on a bare stage. It is built apart
// from the shipped pages and never embedded in the program.
export default defineConfig({
  root: fileURLToPath(new URL('./e2e/harness', import.meta.url)),
  base: '/harness/',
  plugins: [react()],
  build: {
    outDir: fileURLToPath(new URL('./harness-dist', import.meta.url)),
    emptyOutDir: true,
    chunkSizeWarningLimit: 2000,
    modulePreload: { polyfill: false },
    rollupOptions: { input: fileURLToPath(new URL('./e2e/harness/scene.html', import.meta.url)) },
  },
});
