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
    // No preload links: the web view keeps no memory cache, so a preloaded chunk is fetched a
    // second time when imported. Each chunk's own imports are few and shallow.
    modulePreload: false,
  },
});
