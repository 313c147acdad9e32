#!/usr/bin/env node
// Makes a manuscript of very many one-word paragraphs in one chapter, the shape that costs the engine
// the most memory for each byte of input. Writes bench/out/many-blocks.json.
// Usage: node bench/make-many-blocks.mjs [BLOCKS] [OUT_DIR]
import { createWriteStream, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const count = Number(process.argv[2] || 1_000_000);
const outDir = process.argv[3] || join(here, 'out');
mkdirSync(outDir, { recursive: true });

const out = createWriteStream(join(outDir, 'many-blocks.json'));
out.write('{"title":"Many","author":"A. Writer","blocks":[{"type":"titlePage","title":"Many","author":"A. Writer"},');
out.write('{"type":"chapterBreak","id":"c1","heading":"One","subheading":""}');
let chunk = '';
for (let i = 0; i < count; i++) {
  chunk += `,{"type":"paragraph","runs":[{"text":"word${i % 1000}"}]}`;
  if (chunk.length > 1 << 20) {
    out.write(chunk);
    chunk = '';
  }
}
out.write(`${chunk}],"wordCount":${count}}`);
out.end(() => console.log(`many-blocks.json: ${count} one-word paragraphs`));
