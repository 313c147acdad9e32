#!/usr/bin/env node
// Compiling and exporting in the built interface (headless Chromium): the novel as a project (its
// chapters cut into scenes of about 700 words), and the same novel twice over as a 150,000-word
// project. For each: the Compile view opening with the Markdown shown (compile, Markdown, render),
// the Markdown export, the switch to Word, and the Word export, each from the click to the browser's
// download; with the longest animation frame seen meanwhile. The compile runs only while the
// Compile view is open, so typing in the editor never waits for it.
//
// Usage: node bench/compile-export.mjs [--runs N]   (needs interface/dist: `cd interface && npm run build`)
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { ensureProject, seedManuscript } from '../tests/lib/app.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dataDir = process.env.TS_DATA || resolve(here, 'data');
const args = process.argv.slice(2);
const RUNS = args.includes('--runs') ? Number(args[args.indexOf('--runs') + 1]) : 3;
const LIMIT_MS = 2000;
const novel = readFileSync(join(dataDir, 'northanger-abbey.txt'), 'utf8').replace(/\r\n/g, '\n');
const count = (s) => (s.match(/\S+/g) || []).length;

const docOf = (paragraphs) =>
  JSON.stringify({
    type: 'doc',
    content: paragraphs.map((text, i) => ({
      type: 'paragraph',
      attrs: { align: null },
      // Some italics, as a novel has, so that runs with marks are part of the work.
      content: i % 5 === 2 ? [{ type: 'text', text: text.slice(0, 20) }, { type: 'text', text: text.slice(20), marks: [{ type: 'italic' }] }] : [{ type: 'text', text }],
    })),
  });

/** The novel's chapters, each cut into scenes of about 700 words at paragraph ends. */
function novelChapters(prefix = '') {
  return novel
    .split(/^CHAPTER \d+\s*$/m)
    .slice(1)
    .map((body, c) => {
      const scenes = [];
      let paragraphs = [];
      let words = 0;
      const cut = () => {
        scenes.push({ title: `Scene ${c + 1}.${scenes.length + 1}`, content: docOf(paragraphs), wordCount: words });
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

const projects = [
  { name: 'novel', chapters: novelChapters() },
  { name: '150k words', chapters: [...novelChapters('I. '), ...novelChapters('II. ')] },
];

function watchFrames() {
  window.__longest = 0;
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
    }).observe({ type: 'long-animation-frame', buffered: false });
  } catch {
    window.__longest = null;
  }
}

async function timed(page, action, until) {
  await page.evaluate(() => {
    if (window.__longest !== null) window.__longest = 0;
  });
  const t0 = performance.now();
  const [result] = await Promise.all([until(), action()]);
  const ms = performance.now() - t0;
  const frame = await page.evaluate(() => window.__longest);
  return { ms, frame, result };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure(browser, url, project) {
  const page = await browser.context.newPage();
  try {
    await page.addInitScript(watchFrames);
    await page.goto(url);
    await ensureProject(page, 'Benchmark');
    await seedManuscript(page, project.chapters);
    // Leave the Compile view on Markdown and closed, as the writer would find it.
    await page.evaluate(() => localStorage.removeItem('novel-app:compile'));
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    const rail = (name) => page.getByRole('navigation', { name: 'Views' }).getByRole('button', { name, exact: true });
    const compileButton = page.locator('.compile-head').getByRole('button', { name: 'Compile', exact: true });
    const formatButton = (name) => page.getByRole('group', { name: 'Format' }).getByRole('button', { name });
    const rows = { open: [], markdown: [], word: [], toWord: [] };
    let counts = '';
    for (let run = 0; run < RUNS; run++) {
      await rail('Manuscript').click();
      await page.getByTestId('compile-markdown').waitFor({ state: 'detached' });
      rows.open.push(await timed(page, () => rail('Compile').click(), () => page.getByTestId('compile-markdown').waitFor()));
      counts = await page.locator('.compile-counts').textContent();
      rows.markdown.push(await timed(page, () => compileButton.click(), () => page.waitForEvent('download')));
      // A CSS locator: matching by text would make the test driver read the whole book each poll.
      rows.toWord.push(await timed(page, () => formatButton('Word').click(), () => page.locator('.compile-card').waitFor()));
      const word = await timed(page, () => compileButton.click(), () => page.waitForEvent('download'));
      word.size = (await readFileSync(await word.result.path())).length;
      rows.word.push(word);
      await formatButton('Markdown').click();
      await page.getByTestId('compile-markdown').waitFor();
    }
    console.log(`${project.name}: ${counts}`);
    for (const [label, key] of [
      ['open the Compile view (Markdown shown)', 'open'],
      ['export Markdown (click to download)', 'markdown'],
      ['switch to Word', 'toWord'],
      ['export Word (click to download)', 'word'],
    ]) {
      const ms = median(rows[key].map((r) => r.ms));
      const frame = Math.max(...rows[key].map((r) => r.frame ?? 0));
      const size = key === 'word' ? `, ${(rows.word[0].size / 1024).toFixed(0)} KiB` : '';
      console.log(`  ${label.padEnd(40)} ${ms.toFixed(0).padStart(5)} ms median of ${RUNS}, longest frame ${frame.toFixed(0)} ms${size}${ms > LIMIT_MS ? '  OVER 2 s' : ''}`);
    }
  } finally {
    await page.close();
  }
}

const server = await serveInterface();
const browser = await launchBrowser();
try {
  for (const project of projects) await measure(browser, server.url, project);
} finally {
  await browser.close();
  await server.close();
}
