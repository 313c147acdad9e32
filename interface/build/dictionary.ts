// The spelling dictionary is served as two plain files, /dict/en-gb.aff and /dict/en-gb.dic, taken
// unchanged from the dictionary-en-gb package when the interface is built.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

const files: Record<string, string> = { '/dict/en-gb.aff': 'index.aff', '/dict/en-gb.dic': 'index.dic' };

export function dictionaryPlugin(): Plugin {
  let root = process.cwd();
  const read = (file: string) => readFileSync(join(root, 'node_modules', 'dictionary-en-gb', file));
  return {
    name: 'tessalind-dictionary',
    configResolved(config) {
      root = config.root;
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const file = req.url && files[req.url.split('?')[0]];
        if (!file) return next();
        res.setHeader('Content-Type', 'text/plain; charset=utf-8');
        res.end(read(file));
      });
    },
    generateBundle() {
      for (const [url, file] of Object.entries(files)) this.emitFile({ type: 'asset', fileName: url.slice(1), source: read(file) });
    },
  };
}
