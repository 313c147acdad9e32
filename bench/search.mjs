#!/usr/bin/env node
// Searching the built interface (headless Chromium): the novel as a project (its chapters cut into scenes of
// about 700 words), and a 150,000-word project (the novel twice). For each query the time is taken from the
// Enter that starts the search until the results are in the page (the spinner gone, the count shown) and
// until the frame after that is painted; each query runs RUNS times after one warm-up and the median and worst are
// printed. Typing a query into the field is timed too (keydown to the frame after it), as it must never
// wait for a search.
//
// Usage: node bench/search.mjs [RUNS]   (needs interface/dist: `cd interface && npm run build`)
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { ensureProject, seedManuscript } from '../tests/lib/app.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dataDir = process.env.TS_DATA || resolve(here, 'data');
const RUNS = Number(process.argv[2] ?? 7);
const novel = readFileSync(join(dataDir, 'northanger-abbey.txt'), 'utf8').replace(/\r\n/g, '\n');
const QUERIES = [
  ['the', 'a very common word'],
  ['Catherine', 'a name on most pages'],
  ['Northanger', 'a rare word'],
  ['quizzing-glass', 'no match'],
];

const docOf = (paragraphs) =>
  JSON.stringify({ type: 'doc', content: paragraphs.map((text) => ({ type: 'paragraph', attrs: { align: null }, content: [{ type: 'text', text }] })) });

function novelChapters(prefix = '') {
  const count = (s) => (s.match(/\S+/g) || []).length;
  return novel
    .split(/^CHAPTER \d+\s*$/m)
    .slice(1)
    .map((body, c) => {
      const scenes = [];
      let paragraphs = [];
      let words = 0;
      const cut = () => {
        scenes.push({ title: `${prefix}Scene ${c + 1}.${scenes.length + 1}`, content: docOf(paragraphs), wordCount: words });
        paragraphs = [];
        words = 0;
      };
      for (const block of body.split(/\n\s*\n/)) {
        const line = block.replace(/\s+/g, ' ').trim();
        if (!line) continue;
        paragraphs.push(line);
        words += count(line);
        if (words >= 700) cut();
      }
      if (paragraphs.length) cut();
      return { title: `${prefix}Chapter ${c + 1}`, scenes };
    });
}

/** Enter in the search field, until the results of the new query are painted. */
function timeSearch(query) {
  return new Promise((resolve) => {
    const field = document.querySelector('input[aria-label="Find in manuscript"]');
    const before = document.querySelector('[data-testid="search-count"]')?.textContent ?? '';
    const t0 = performance.now();
    const settled = () => {
      const count = document.querySelector('[data-testid="search-count"]');
      const noMatch = [...document.querySelectorAll('.panel-empty')].some((p) => p.textContent === 'No matches.');
      return !document.querySelector('.search-spinner') && ((count && count.textContent !== before) || noMatch);
    };
    // The moment the results are in the page, then the frame that shows them.
    const observer = new MutationObserver(() => {
      if (!settled()) return;
      observer.disconnect();
      const inPage = performance.now() - t0;
      const count = document.querySelector('[data-testid="search-count"]');
      requestAnimationFrame(() => setTimeout(() => resolve({ ms: performance.now() - t0, inPage, count: count?.textContent ?? 'No matches.' })));
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    void query;
  });
}

/** One keystroke typed into the field, until the frame after it. */
function timeKey() {
  return new Promise((resolve) => {
    const t0 = performance.now();
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0)));
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure(context, url, chapters) {
  const page = await context.newPage();
  try {
    await page.goto(url);
    await page.evaluate(() => indexedDB.deleteDatabase('novel-app'));
    await page.reload();
    await ensureProject(page, 'Benchmark');
    await seedManuscript(page, chapters);
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    await page.getByRole('button', { name: 'Search', exact: true }).first().click();
    const field = page.getByLabel('Find in manuscript');
    const out = [];
    for (const [query, what] of QUERIES) {
      const times = [];
      const inPage = [];
      let count = '';
      for (let run = 0; run <= RUNS; run++) {
        // Another query first, so each run searches afresh.
        await field.fill(`${query}x`);
        await page.evaluate(timeSearch, `${query}x`);
        await field.fill(query);
        const r = await page.evaluate(timeSearch, query);
        if (run > 0) times.push(r.ms), inPage.push(r.inPage);
        count = r.count;
      }
      out.push({ query, what, count, median: median(times), worst: Math.max(...times), inPage: median(inPage), inPageWorst: Math.max(...inPage) });
    }
    // Typing: each key until the frame after it, while the results of the last query are shown.
    await field.fill('');
    const keys = [];
    for (const ch of 'Tilney and Morland') {
      const wait = page.evaluate(timeKey);
      await field.press(ch === ' ' ? 'Space' : ch);
      keys.push(await wait);
    }
    return { out, keyWorst: Math.max(...keys) };
  } finally {
    await page.close();
  }
}

const server = await serveInterface();
const browser = await launchBrowser();
try {
  const one = novelChapters();
  const two = [...one, ...novelChapters('Again ')];
  const words = (chapters) => chapters.flatMap((c) => c.scenes).reduce((n, s) => n + s.wordCount, 0);
  const scenes = (chapters) => chapters.flatMap((c) => c.scenes).length;
  console.log(`search: ${cpus().length} processors, load average ${loadavg()[0].toFixed(1)} at the start`);
  for (const chapters of [one, two]) {
    const r = await measure(browser.context, server.url, chapters);
    console.log(`search: a ${words(chapters).toLocaleString('en-GB')}-word project (${chapters.length} chapters, ${scenes(chapters)} scenes), Enter until the results are painted, median and worst of ${RUNS}:`);
    for (const q of r.out)
      console.log(
        `  "${q.query}" (${q.what}; ${q.count}): in the page median ${q.inPage.toFixed(1)} ms, worst ${q.inPageWorst.toFixed(1)} ms; ` +
          `painted median ${q.median.toFixed(1)} ms, worst ${q.worst.toFixed(1)} ms${q.worst > 100 ? '  OVER 100 ms' : ''}`,
      );
    console.log(`  typing in the field: worst keystroke ${r.keyWorst.toFixed(1)} ms to the frame after it`);
  }
} finally {
  await browser.close();
  await server.close();
}
