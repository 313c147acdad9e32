import { resolve } from 'node:path';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { licencesPlugin } from './build/licences.ts';
import { dictionaryPlugin } from './build/dictionary.ts';
import { ebookFontsPlugin } from './build/ebookFonts.ts';
import { readProjectVersion } from './build/version.ts';
import { budget } from './src/testBudget.ts';

// The host embeds the build in its executable, so the build is kept to one script and one style sheet.
export default defineConfig({
  plugins: [react(), licencesPlugin(), ebookFontsPlugin(), dictionaryPlugin()],
  define: { __TESSALIND_VERSION__: JSON.stringify(readProjectVersion(resolve(import.meta.dirname, '..'))) },
  // The spell checker's worker is built as a module of its own.
  worker: { format: 'es' },
  base: '/',
  // The print setup imports the typesetter's table of trims and gutters from outside the interface.
  server: { fs: { allow: [import.meta.dirname, resolve(import.meta.dirname, '../resources/print/page-sizes.json')] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/index.js',
        assetFileNames: 'assets/[name][extname]',
      },
    },
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'build/**/*.test.ts'],
    // A busy machine slows every test; no test asserts a time, so the budget only decides when to give up.
    testTimeout: budget(30_000),
    hookTimeout: budget(60_000),
  },
});
