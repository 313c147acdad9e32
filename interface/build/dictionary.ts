// The spelling dictionary is served as two plain files, /dict/en-gb.aff and /dict/en-gb.dic, taken
// unchanged from the dictionary-en-gb package when the interface is built.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const dictionaryPackage = 'dictionary-en-gb';
const files: Record<string, string> = { '/dict/en-gb.aff': 'index.aff', '/dict/en-gb.dic': 'index.dic' };

/**
 * The dictionary's licence for the About table. Its text gathers the word lists' several licences, each
 * with its own holders, so it is shown whole; the first holder stands as the package's copyright line.
 */
export function dictionaryComponent(interfaceRoot: string): { licence: string; body: string; pkg: { name: string; version: string; copyright: string } } | undefined {
  const dir = join(interfaceRoot, 'node_modules', dictionaryPackage);
  try {
    const pkg = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8')) as { version?: string; license?: string };
    const body = readFileSync(join(dir, 'license'), 'utf8').replace(/\r\n?/g, '\n').trim();
    const copyright = body.split('\n').find((l) => /^\s*copyright\s+(\(c\)\s*)?\d/i.test(l))?.trim() ?? '';
    return { licence: pkg.license ?? 'See the licence text', body, pkg: { name: dictionaryPackage, version: String(pkg.version ?? ''), copyright } };
  } catch {
    return undefined;
  }
}

export function dictionaryPlugin(): Plugin {
  let root = process.cwd();
  const read = (file: string) => readFileSync(join(root, 'node_modules', dictionaryPackage, file));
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
