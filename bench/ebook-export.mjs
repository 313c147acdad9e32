#!/usr/bin/env node
// The ebook in the built interface (headless Chromium), for the novel as a project and the same
// novel twice over as a 150,000-word project: opening the ebook view until the book is in the
// preview frame, and "Export epub" from the click to the browser's download, with the longest
// animation frame seen meanwhile. The book is compiled and packaged only while the ebook view is
// open, so typing in the editor never waits for it.
//
// Usage: node bench/ebook-export.mjs [--runs N]   (needs interface/dist: `cd interface && npm run build`)
import { readFileSync } from 'node:fs';
import { ensureProject, seedManuscript } from '../tests/lib/app.mjs';
import { numberArg, reportRows, timed, watchFrames, withInterface } from './chromium-timing.mjs';
import { novelChapters, readNovel } from './novel-project.mjs';

const RUNS = numberArg('--runs', 3);
const LIMIT_MS = 2000;
const novel = readNovel();
const chapters = (prefix = '') => novelChapters(novel, { prefix, align: false, italics: true, joinShortRemainder: false });

const projects = [
  { name: 'novel', chapters: chapters() },
  { name: '150k words', chapters: [...chapters('I. '), ...chapters('II. ')] },
];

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
    reportRows(
      rows,
      [
        ['open the ebook view (book in the preview)', 'open'],
        ['export EPUB (click to download)', 'epub'],
      ],
      { runs: RUNS, limitMs: LIMIT_MS, pad: 42, sizeKey: 'epub' },
    );
  } finally {
    await page.close();
  }
}

await withInterface(async (browser, url) => {
  for (const project of projects) await measure(browser, url, project);
});
