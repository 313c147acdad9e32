#!/usr/bin/env node
// The binder of a novel-sized project in the built interface (headless Chromium): the whole novel, its
// chapters cut into scenes of about 700 words, as in editor-typing.mjs. Measures
//   - render: the binder mounted afresh (the Search rail, whose centre is the same writing area, then Manuscript), click to the frame after it;
//   - filter: keystrokes in "Find by name" (Event Timing: handlers to the next paint), each re-filtering
//     the tree, then clearing it with Escape;
//   - drag: a scene dragged slowly down the list by the pointer, frames counted with requestAnimationFrame.
// Long animation frames (over 50 ms) are counted in each phase.
//
// Usage: node bench/binder.mjs [--rounds N]   (needs interface/dist: `cd interface && npm run build`)
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { ensureProject, seedManuscript } from '../tests/lib/app.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dataDir = process.env.TS_DATA || resolve(here, 'data');
const args = process.argv.slice(2);
const ROUNDS = args.includes('--rounds') ? Number(args[args.indexOf('--rounds') + 1]) : 5;
const FRAME_MS = 1000 / 60;
const novel = readFileSync(join(dataDir, 'northanger-abbey.txt'), 'utf8').replace(/\r\n/g, '\n');

const docOf = (paragraphs) =>
  JSON.stringify({
    type: 'doc',
    content: paragraphs.map((text) => ({ type: 'paragraph', attrs: { align: null }, content: [{ type: 'text', text }] })),
  });

/** The whole novel as a project: its chapters, each cut into scenes of about 700 words at paragraph ends. */
function novelChapters() {
  const count = (s) => (s.match(/\S+/g) || []).length;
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
      if (paragraphs.length) {
        const last = scenes.at(-1);
        if (last && words < 300) {
          const joined = [...JSON.parse(last.content).content.map((p) => p.content[0].text), ...paragraphs];
          scenes[scenes.length - 1] = { ...last, content: docOf(joined), wordCount: last.wordCount + words };
        } else cut();
      }
      return { title: `Chapter ${c + 1}`, scenes };
    });
}

function watchFrames() {
  window.__long = [];
  window.__events = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__long.push({ at: e.startTime, ms: e.duration });
  }).observe({ type: 'long-animation-frame', buffered: false });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'keydown' || e.name === 'keypress' || e.name === 'input' || e.name === 'keyup')
      window.__events.push({ at: e.startTime, ms: e.duration, name: e.name });
  }).observe({ type: 'event', durationThreshold: 16, buffered: false });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const settle = (page) => page.evaluate(() => new Promise((r) => requestIdleCallback(() => setTimeout(r, 200), { timeout: 2000 })));
const longSince = (page, t0) => page.evaluate((t0) => window.__long.filter((f) => f.at >= t0).map((f) => f.ms), t0);
const now = (page) => page.evaluate(() => performance.now());
const fmt = (ms) => `${ms.toFixed(1)} ms`;
const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];

/**
 * Mounts the binder afresh ROUNDS times: click on Manuscript from Search until the frame after, and
 * until every scene row is there (a long book renders its first rows first).
 */
async function renderTimes(page, rows) {
  const times = [];
  const wholes = [];
  for (let i = 0; i < ROUNDS; i++) {
    await page.getByRole('button', { name: 'Search', exact: true }).click();
    await settle(page);
    const [first, whole] = await page.evaluate(
      (rows) =>
        new Promise((resolve) => {
          const start = performance.now();
          document.querySelector('button[title="Manuscript"]').click();
          requestAnimationFrame(() =>
            setTimeout(() => {
              const first = performance.now() - start;
              const poll = () => {
                if (document.querySelectorAll('.binder-scene').length >= rows) resolve([first, performance.now() - start]);
                else requestAnimationFrame(poll);
              };
              poll();
            }, 0),
          );
        }),
      rows,
    );
    times.push(first);
    wholes.push(whole);
    await settle(page);
  }
  return { times, wholes };
}

async function main() {
  const server = await serveInterface();
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(server.url);
    await ensureProject(page, 'Benchmark');
    // The same switch with a binder of one scene: what the rest of the window costs.
    await page.evaluate(watchFrames);
    await settle(page);
    const baseline = (await renderTimes(page, 1)).times;
    const chapters = novelChapters();
    await seedManuscript(page, chapters);
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    const scenes = chapters.reduce((n, c) => n + c.scenes.length, 0);
    await page.waitForFunction((n) => document.querySelectorAll('input[aria-label="Scene title"]').length === n, scenes);
    console.log(`binder of ${chapters.length} chapters and ${scenes} scenes`);
    await page.evaluate(watchFrames);
    await settle(page);

    // Render: the binder mounted afresh.
    let t0 = await now(page);
    const { times: renders, wholes } = await renderTimes(page, scenes);
    const renderLong = await longSince(page, t0);
    console.log(
      `render:  median ${fmt(median(renders))}, worst ${fmt(Math.max(...renders))} from click to the frame after ` +
        `(one-scene binder: median ${fmt(median(baseline))}), every row there after ${fmt(median(wholes))} (median); ` +
        `long frames ${renderLong.length}${renderLong.length ? ` (longest ${fmt(Math.max(...renderLong))})` : ''}`,
    );

    // Filter: typing a query that narrows the tree step by step, one that matches nothing, then Escape.
    const filter = page.getByLabel('Filter the manuscript by name');
    t0 = await now(page);
    for (let i = 0; i < ROUNDS; i++) {
      await filter.click();
      for (const ch of 'scene 1') {
        await page.keyboard.type(ch);
        await sleep(60);
      }
      for (const ch of 'x') {
        await page.keyboard.type(ch);
        await sleep(60);
      }
      await page.keyboard.press('Escape');
      await sleep(100);
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Backspace');
      await sleep(60);
    }
    await settle(page);
    const events = await page.evaluate((t0) => window.__events.filter((e) => e.at >= t0).map((e) => e.ms), t0);
    const filterLong = await longSince(page, t0);
    console.log(
      `filter:  ${ROUNDS * 10} keystrokes, ${events.length} over 16 ms to the next paint` +
        `${events.length ? ` (worst ${fmt(Math.max(...events))})` : ''}; long frames ${filterLong.length}` +
        `${filterLong.length ? ` (longest ${fmt(Math.max(...filterLong))})` : ''}`,
    );

    // Drag: the first scene pulled slowly down the visible list, then the drag cancelled.
    const list = await page.locator('.binder-scroll').boundingBox();
    const row = page.locator('.sortable-row').first();
    await row.hover();
    const grip = await row.getByRole('button', { name: 'Reorder' }).boundingBox();
    const x = grip.x + grip.width / 2;
    let y = grip.y + grip.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y + 6, { steps: 2 });
    await page.locator('.drag-card').waitFor();
    await settle(page);
    t0 = await now(page);
    await page.evaluate(() => {
      window.__rafs = [];
      window.__probing = true;
      const tick = (t) => {
        window.__rafs.push(t);
        if (window.__probing) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const bottom = list.y + list.height - 10;
    const moves = 180;
    for (let i = 0; i < moves; i++) {
      y = grip.y + ((bottom - grip.y) * (i + 1)) / moves;
      await page.mouse.move(x + (i % 2), y);
      await sleep(FRAME_MS);
    }
    const rafs = await page.evaluate(() => {
      window.__probing = false;
      return window.__rafs;
    });
    await page.keyboard.press('Escape');
    await page.mouse.up();
    const gaps = rafs.slice(1).map((t, i) => t - rafs[i]);
    const span = rafs.at(-1) - rafs[0];
    const dragLong = await longSince(page, t0);
    console.log(
      `drag:    ${moves} pointer moves over ${fmt(span)}: ${((gaps.length * 1000) / span).toFixed(1)} frames a second, ` +
        `longest frame ${fmt(Math.max(...gaps))}, frames over 1.5× 16.7 ms: ${gaps.filter((g) => g > FRAME_MS * 1.5).length}; ` +
        `long frames ${dragLong.length}${dragLong.length ? ` (longest ${fmt(Math.max(...dragLong))})` : ''}`,
    );
    await page.close();
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
