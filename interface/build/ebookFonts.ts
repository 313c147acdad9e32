// The ebook's web fonts: every face of the book fonts, taken from the @fontsource packages when the
// interface is built and served under /fonts/ as family-weight-style.woff2. The Latin subset covers
// English prose and its punctuation (curly quotes, dashes, ellipsis); other characters fall back
// along each font stack.
import { readFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { allFontFaces } from '../src/ebook/style.ts';

const here = dirname(fileURLToPath(import.meta.url));

/** Face file name (as the ebook names it) to the package file it is copied from. */
export function ebookFontSources(root = join(here, '..')): Map<string, string> {
  const out = new Map<string, string>();
  for (const face of allFontFaces()) {
    const slug = face.font.slug;
    out.set(face.file, join(root, 'node_modules', '@fontsource', slug, 'files', `${slug}-latin-${face.weight}-${face.style}.woff2`));
  }
  return out;
}

export function ebookFontsPlugin(): Plugin {
  const sources = ebookFontSources();
  return {
    name: 'tessalind-ebook-fonts',
    buildStart() {
      const missing = [...sources.values()].filter((p) => !existsSync(p));
      if (missing.length) this.error(`ebook fonts missing (run npm ci): ${missing.join(', ')}`);
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const m = /^\/fonts\/([a-z0-9-]+\.woff2)$/.exec(req.url ?? '');
        const path = m ? sources.get(m[1]!) : undefined;
        if (!path) return next();
        res.setHeader('Content-Type', 'font/woff2');
        res.end(readFileSync(path));
      });
    },
    generateBundle() {
      for (const [file, path] of sources) this.emitFile({ type: 'asset', fileName: `fonts/${file}`, source: readFileSync(path) });
    },
  };
}
