import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  // Pages are served from the root of the host's own URI scheme.
  base: '/',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    // The page CSP is `script-src 'self'`; the polyfill would be an inline script.
    modulePreload: { polyfill: false },
  },
});
