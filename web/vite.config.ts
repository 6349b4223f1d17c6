import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const brandingDir = join(import.meta.dirname, 'branding');

const unitTests = ['tests/unit/**/*.test.ts', 'tests/unit/**/*.test.tsx'];
const ownWorker = ['tests/unit/launcher/rotationRebuilds.test.tsx', 'tests/unit/sound.test.ts'];

/**
 * The logo folder is served and shipped as "/branding/..." unchanged, and the entry page refers to
 * it by that fixed path; a build without the folder still succeeds.
 */
function branding(): Plugin {
  return {
    name: 'zorvane-branding',
    configureServer(server) {
      server.middlewares.use('/branding', (req, res, next) => {
        const name = decodeURIComponent((req.url ?? '/').split('?')[0]).replace(/^\/+/, '');
        const file = join(brandingDir, name);
        if (name.includes('..') || name.includes('/') || !existsSync(file)) return next();
        res.setHeader('Content-Type', name.endsWith('.png') ? 'image/png' : 'application/octet-stream');
        res.end(readFileSync(file));
      });
    },
    generateBundle() {
      if (!existsSync(brandingDir)) return;
      for (const name of readdirSync(brandingDir)) {
        if (!name.endsWith('.png')) continue;
        this.emitFile({ type: 'asset', fileName: `branding/${name}`, source: readFileSync(join(brandingDir, name)) });
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), branding()],
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: (asset) =>
          (asset.names ?? []).some((name) => name.endsWith('.css')) ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['tests/unit/setup.ts'],
    // Rendering cases wait on real timers; a loaded two-core machine can take seconds for one.
    testTimeout: 30000,
    // A fresh jsdom and module graph for every file costs most of the run, so the files share
    // them in each worker (setup.ts clears the page, the bridge, storage, timers and spies after
    // every case). Files that replace a module or a global get a worker of their own.
    projects: [
      { extends: true, test: { name: 'shared', include: unitTests, exclude: ownWorker, isolate: false } },
      { extends: true, test: { name: 'own-worker', include: ownWorker } },
    ],
  },
});
