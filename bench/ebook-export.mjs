#!/usr/bin/env node
// The ebook in the built interface (headless Chromium), for the novel as a project and the same
// novel twice over as a 150,000-word project: opening the ebook view until the book is in the
// preview frame, and "Export epub" from the click to the browser's download, with the longest
// animation frame seen meanwhile. The book is compiled and packaged only while the ebook view is
// open, so typing in the editor never waits for it.
//
// Usage: node bench/ebook-export.mjs [--runs N]   (needs interface/dist: `cd interface && npm run build`)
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
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.addInitScript(watchFrames);
    await page.goto(url);
    await ensureProject(page, 'Benchmark');
    await seedManuscript(page, project.chapters);
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    const rail = (name) => page.getByRole('navigation', { name: 'Views' }).getByRole('button', { name, exact: true });
    const lastChapter = `${project.chapters.at(-1).title}`;
    const shown = () =>
      page.waitForFunction(
        (title) => {
          const d = document.querySelector('iframe[title="Book preview"]')?.contentDocument;
          const p = d?.querySelectorAll('p.chapter-sub');
          return p && p.length > 0 && p[p.length - 1].textContent === title;
        },
        lastChapter,
        { polling: 20 },
      );
    const exportButton = page.getByRole('button', { name: 'Export epub' });
    const rows = { open: [], epub: [] };
    let counts = '';
    for (let run = 0; run < RUNS; run++) {
      await rail('Manuscript').click();
      await page.locator('iframe[title="Book preview"]').waitFor({ state: 'detached' });
      rows.open.push(await timed(page, () => rail('Ebook Formatting').click(), shown));
      counts = await page.locator('.ebook-counts').textContent();
      const epub = await timed(page, () => exportButton.click(), () => page.waitForEvent('download'));
      epub.size = readFileSync(await epub.result.path()).length;
      rows.epub.push(epub);
      await page.getByRole('button', { name: 'Export epub' }).waitFor();
    }
    console.log(`${project.name}: ${counts}`);
    for (const [label, key] of [
      ['open the ebook view (book in the preview)', 'open'],
      ['export EPUB (click to download)', 'epub'],
    ]) {
      const ms = median(rows[key].map((r) => r.ms));
      const frame = Math.max(...rows[key].map((r) => r.frame ?? 0));
      const size = key === 'epub' ? `, ${(rows.epub[0].size / 1024).toFixed(0)} KiB` : '';
      console.log(`  ${label.padEnd(42)} ${ms.toFixed(0).padStart(5)} ms median of ${RUNS}, longest frame ${frame.toFixed(0)} ms${size}${ms > LIMIT_MS ? '  OVER 2 s' : ''}`);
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
