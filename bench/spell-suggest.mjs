#!/usr/bin/env node
// Suggestions for one flagged word, as the spelling worker makes them, for words of growing length: a
// long run of letters (pasted data, a word without spaces) must not hold the single worker, since the
// next word the writer opens waits behind it.
//
// Usage: node bench/spell-suggest.mjs [LENGTHS...]   (defaults: 12 40 200 2000)
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../interface');
const { createServer } = await import(join(root, 'node_modules/vite/dist/node/index.js'));
const lengths = process.argv.slice(2).map(Number);
const LIMIT_MS = 1000;

const server = await createServer({ root, configFile: false, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom' });
try {
  const worker = await server.ssrLoadModule('/src/spell/worker.ts');
  const dict = (f) => readFileSync(join(root, 'node_modules/dictionary-en-gb', f), 'utf8');
  worker.answer({ id: 1, type: 'load', aff: dict('index.aff'), dic: dict('index.dic') });
  // Letters that make no word, as a mistyped or pasted run does.
  const word = (n) => Array.from({ length: n }, (_, i) => 'qwrtzplkmnbvcxs'[(i * 7) % 15]).join('');
  let failed = false;
  for (const n of lengths.length ? lengths : [12, 40, 200, 2000]) {
    const started = performance.now();
    const found = worker.answer({ id: 2, type: 'suggest', word: word(n) });
    const ms = performance.now() - started;
    const over = ms > LIMIT_MS;
    failed ||= over;
    console.log(`${String(n).padStart(5)} letters: ${ms.toFixed(0).padStart(7)} ms, ${found.length} suggestions${over ? `  (over ${LIMIT_MS} ms)` : ''}`);
  }
  process.exitCode = failed ? 1 : 0;
} finally {
  await server.close();
}
