#!/usr/bin/env node
// In the built interface (headless Chromium, the test desktop host for files): checking the spelling of the
// whole novel as a project, from the click on "Check spelling" until the summary shows (the first check also
// loads the dictionary, in its worker); and importing the novel as a Markdown and as a Word file, from the
// click on "Import a manuscript" until the arranging dialog shows. The longest animation frame during each
// is reported, since none of this may hold the page.
//
// Usage: node bench/spell-import.mjs [RUNS]   (needs interface/dist: `cd interface && npm run build`)
import { writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { cpus, loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { ensureProject, seedManuscript } from '../tests/lib/app.mjs';
import { installFakeDesktop } from '../tests/lib/desktop-fake.mjs';
import { novelChapters, readNovel } from './novel-project.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.argv[2] ?? 3);
const novel = readNovel();
const chapters = novelChapters(novel);
const words = chapters.reduce((n, c) => n + c.scenes.reduce((m, s) => m + s.wordCount, 0), 0);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${Math.round(x)} ms`;

/** The novel as a manuscript file: chapters as headings, paragraphs between. */
function markdownOf() {
  return chapters
    .map((c) => `## ${c.title}\n\n${c.scenes.map((s) => JSON.parse(s.content).content.map((p) => p.content[0].text).join('\n\n')).join('\n\n* * *\n\n')}`)
    .join('\n\n');
}

async function wordOf() {
  const require = createRequire(resolve(here, '../interface/package.json'));
  const { Document, HeadingLevel, Packer, Paragraph } = require('docx');
  const children = [];
  for (const c of chapters) {
    children.push(new Paragraph({ text: c.title, heading: HeadingLevel.HEADING_1 }));
    for (const [i, s] of c.scenes.entries()) {
      if (i > 0) children.push(new Paragraph({ text: '* * *' }));
      for (const p of JSON.parse(s.content).content) children.push(new Paragraph({ text: p.content[0].text }));
    }
  }
  return Buffer.from(await Packer.toBuffer(new Document({ sections: [{ children }] })));
}

/** Watches for long animation frames from now on; `worst()` gives the longest seen. */
const watchFrames = (page) =>
  page.evaluate(() => {
    window.__worstFrame = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__worstFrame = Math.max(window.__worstFrame, e.duration);
    }).observe({ type: 'long-animation-frame', buffered: false });
  });
const worstFrame = (page) => page.evaluate(() => window.__worstFrame);

const server = await serveInterface();
const browser = await launchBrowser();
console.log(`spell-import: ${words.toLocaleString('en')} words in ${chapters.length} chapters; ${cpus().length} cores, load ${loadavg()[0].toFixed(1)}`);
try {
  // Spelling.
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await ensureProject(page, 'Spelling bench');
  await seedManuscript(page, chapters);
  const checks = [];
  const frames = [];
  for (let run = 0; run < RUNS; run++) {
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    await page.getByRole('button', { name: 'Spelling', exact: true }).click();
    const panel = page.locator('.spelling-panel');
    await watchFrames(page);
    const start = Date.now();
    await panel.getByRole('button', { name: 'Check spelling' }).click();
    await panel.locator('.spelling-summary').waitFor();
    checks.push(Date.now() - start);
    frames.push(await worstFrame(page));
  }
  console.log(`check the whole book (dictionary loaded afresh each run): median ${ms(median(checks))}, worst ${ms(Math.max(...checks))}; longest frame ${ms(Math.max(...frames))}`);
  await page.close();

  // Import.
  const md = Buffer.from(markdownOf());
  const docx = await wordOf();
  for (const [kind, bytes] of [
    ['md', md],
    ['docx', docx],
  ]) {
    const times = [];
    const longest = [];
    for (let run = 0; run < RUNS; run++) {
      const p = await browser.context.newPage();
      const fake = await installFakeDesktop(p);
      try {
        await p.goto(server.url);
        await p.locator('[data-testid=start-screen], [data-testid=main-layout]').first().waitFor();
        const path = join(fake.root, `northanger.${kind}`);
        await writeFile(path, bytes);
        // Any import still being arranged is discarded first, as a writer would.
        if (await p.getByRole('button', { name: 'Discard' }).count()) {
          await p.getByRole('button', { name: 'Start arranging' }).click().catch(() => {});
          await p.getByRole('button', { name: 'Discard' }).click();
          await p.getByRole('dialog', { name: 'Discard this import?' }).getByRole('button', { name: 'Confirm' }).click();
          await p.getByTestId('notice').getByText('Import discarded.').waitFor();
        }
        fake.answerNextDialog(path);
        await watchFrames(p);
        const start = Date.now();
        if (await p.getByTestId('start-screen').count()) await p.getByRole('button', { name: 'Import a manuscript (.docx, .md)' }).click();
        else {
          await p.getByRole('button', { name: 'Settings' }).click();
          const t0 = Date.now();
          await p.getByRole('button', { name: 'Import a manuscript (.docx, .md)…' }).click();
          void t0;
        }
        await p.getByRole('dialog', { name: 'Arrange it, then import' }).waitFor({ timeout: 60000 });
        times.push(Date.now() - start);
        longest.push(await worstFrame(p));
        await p.getByRole('button', { name: 'Start arranging' }).click();
        await p.getByRole('button', { name: 'Discard' }).click();
        await p.getByRole('dialog', { name: 'Discard this import?' }).getByRole('button', { name: 'Confirm' }).click();
        await p.getByTestId('notice').getByText('Import discarded.').waitFor();
      } finally {
        await p.close();
        await fake.cleanup();
      }
    }
    console.log(`import the novel as .${kind} (${(bytes.length / 1024).toFixed(0)} KiB): median ${ms(median(times))}, worst ${ms(Math.max(...times))}; longest frame ${ms(Math.max(...longest))}`);
  }
} finally {
  await browser.close();
  await server.close();
}
