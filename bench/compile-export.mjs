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
import { ensureProject, seedManuscript } from '../tests/lib/app.mjs';
import { numberArg, reportRows, timed, watchFrames, withInterface } from './chromium-timing.mjs';
import { novelChapters, readNovel } from './novel-project.mjs';

const RUNS = numberArg('--runs', 3);
const LIMIT_MS = 2000;
const novel = readNovel();
const chapters = (prefix = '') => novelChapters(novel, { prefix, italics: true, joinShortRemainder: false });

const projects = [
  { name: 'novel', chapters: chapters() },
  { name: '150k words', chapters: [...chapters('I. '), ...chapters('II. ')] },
];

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
    reportRows(
      rows,
      [
        ['open the Compile view (Markdown shown)', 'open'],
        ['export Markdown (click to download)', 'markdown'],
        ['switch to Word', 'toWord'],
        ['export Word (click to download)', 'word'],
      ],
      { runs: RUNS, limitMs: LIMIT_MS, pad: 40, sizeKey: 'word' },
    );
  } finally {
    await page.close();
  }
}

await withInterface(async (browser, url) => {
  for (const project of projects) await measure(browser, url, project);
});
