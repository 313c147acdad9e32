#!/usr/bin/env node
// Finding names over a novel-sized project: "Find names in this scene" (`linkMentions`) run over every
// scene of the whole novel, its chapters cut into scenes of about 700 words, with a story bible of 200
// entries (the novel's own people and places among them, so the scan links thousands of names); and
// the work automatic linking does for one boundary keystroke (the term list built afresh and the text
// before the caret matched against it). Prints the median and worst of several runs.
//
// Usage: node bench/bible-mentions.mjs [RUNS]
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { median } from './chromium-timing.mjs';
import { novelChapters, readNovel } from './novel-project.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '../interface/package.json'));
const ts = require('typescript');
const RUNS = Number(process.argv[2] ?? 5);

// The module under test has no imports but types, so a plain transpile runs it as it is shipped.
const source = readFileSync(join(here, '../interface/src/bible/mentions.ts'), 'utf8');
const out = join(here, 'out');
mkdirSync(out, { recursive: true });
const modulePath = join(out, 'bible-mentions.mjs');
writeFileSync(modulePath, ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText);
const { linkMentions, matchTermBefore, mentionTerms } = await import(pathToFileURL(modulePath).href);

const novel = readNovel();
const scenes = novelChapters(novel, { joinShortRemainder: false }).flatMap((c) => c.scenes.map((s) => s.content));
const totalWords = scenes.reduce((n, s) => n + JSON.parse(s).content.reduce((m, p) => m + p.content[0].text.split(' ').length, 0), 0);

const real = [
  ['Catherine', ['Catherine Morland', 'Miss Morland']],
  ['Henry Tilney', ['Henry', 'Mr. Tilney']],
  ['Eleanor Tilney', ['Eleanor', 'Miss Tilney']],
  ['General Tilney', ['the General']],
  ['Frederick Tilney', ['Captain Tilney']],
  ['Isabella Thorpe', ['Isabella', 'Miss Thorpe']],
  ['John Thorpe', ['Mr. Thorpe']],
  ['James Morland', ['James']],
  ['Mrs. Allen', []],
  ['Mr. Allen', []],
  ['Mrs. Thorpe', []],
  ['Mrs. Morland', []],
  ['Bath', []],
  ['Northanger Abbey', ['Northanger', 'the abbey']],
  ['Fullerton', []],
  ['Woodston', []],
  ['Pump-room', ['the Pump-room']],
  ['Udolpho', []],
];
const types = ['character', 'location', 'item', 'faction', 'lore'];
const entries = Array.from({ length: 200 }, (_, i) => {
  const [name, aliases] = real[i] ?? [`Entry${String.fromCharCode(65 + (i % 26))}${i} Vane`, [`Vane ${i}`]];
  return { id: `e${i}`, type: types[i % types.length], name, aliases };
});

const countMarks = (doc) => doc.content.reduce((n, p) => n + (p.content ?? []).filter((t) => t.marks?.length).length, 0);

// The whole project, scene by scene as the button does it: read the stored text, build the terms, scan.
const runs = [];
let worstScene = 0;
let linked = 0;
for (let r = 0; r < RUNS; r++) {
  linked = 0;
  const t0 = performance.now();
  for (const stored of scenes) {
    const s0 = performance.now();
    const doc = linkMentions(JSON.parse(stored), mentionTerms(entries));
    const written = JSON.stringify(doc);
    worstScene = Math.max(worstScene, performance.now() - s0);
    if (written.length) linked += countMarks(doc);
  }
  runs.push(performance.now() - t0);
}
console.log(
  `linkMentions over the novel (${scenes.length} scenes, ${totalWords.toLocaleString('en-GB')} words, 200 entries, ${mentionTerms(entries).length} terms): ` +
    `median ${median(runs).toFixed(0)} ms, worst ${Math.max(...runs).toFixed(0)} ms for the whole project; worst single scene ${worstScene.toFixed(1)} ms; ${linked} names linked`,
);

// One boundary keystroke of automatic linking: the terms afresh, then the stretch before the caret.
const tail = 'and then, as she turned to Henry Tilney';
const keys = 20000;
const t0 = performance.now();
let hits = 0;
for (let i = 0; i < keys; i++) {
  const terms = mentionTerms(entries);
  if (matchTermBefore(tail.slice(-(terms[0].text.length + 1)), terms)) hits++;
}
const perKey = (performance.now() - t0) / keys;
console.log(`automatic linking, one boundary keystroke with 200 entries: ${(perKey * 1000).toFixed(1)} µs (${hits === keys ? 'linked' : 'not linked'})`);
