#!/usr/bin/env node
// Typing into a 10,000-word scene of the built interface (headless Chromium). Each keystroke is timed
// with the Event Timing API (its handlers, the editor's update included, and its time to the next
// paint) and by the page's own clock (keydown until the next task, and until the frame after it);
// long animation frames are counted. A 100-word scene typed the same way in the same run shows what the
// machine and the browser cost without a long text. Prints the worst keystroke.
// Usage: node bench/editor-typing.mjs [KEYSTROKES]   (needs interface/dist: `cd interface && npm run build`)
import { existsSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { ensureProject, patchFirstScene } from '../tests/lib/app.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dataDir = process.env.TS_DATA || [resolve(here, '../../shared/data'), '/work/shared/data'].find((d) => existsSync(d));
const KEYSTROKES = Number(process.argv[2] ?? 300);
const FRAME_MS = 1000 / 60;
const novel = readFileSync(join(dataDir, 'northanger-abbey.txt'), 'utf8').replace(/\r\n/g, '\n');

/** The novel's paragraphs up to a number of words, as stored scene content. */
function sceneOf(target) {
  const paragraphs = [];
  let words = 0;
  for (const block of novel.split(/\n\s*\n/)) {
    const line = block.replace(/\s+/g, ' ').trim();
    if (!line) continue;
    const taken = line.split(' ').slice(0, target - words);
    paragraphs.push(taken.join(' '));
    words += taken.length;
    if (words >= target) break;
  }
  const content = JSON.stringify({
    type: 'doc',
    content: paragraphs.map((text) => ({ type: 'paragraph', attrs: { align: null }, content: [{ type: 'text', text }] })),
  });
  return { content, words };
}

function watchKeystrokes() {
  window.__events = [];
  window.__frames = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__events.push({ duration: e.duration, processing: e.processingEnd - e.processingStart });
  }).observe({ type: 'event', durationThreshold: 16, buffered: false });
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__frames.push(e.duration);
    }).observe({ type: 'long-animation-frame', buffered: false });
  } catch {
    window.__frames = null;
  }
  window.__work = [];
  window.__strokes = [];
  const channel = new MessageChannel();
  const pending = [];
  channel.port1.onmessage = () => window.__work.push(performance.now() - pending.shift());
  window.addEventListener(
    'keydown',
    () => {
      const t0 = performance.now();
      pending.push(t0);
      channel.port2.postMessage(0);
      requestAnimationFrame(() => setTimeout(() => window.__strokes.push(performance.now() - t0), 0));
    },
    { capture: true },
  );
}

async function measure(context, url, target) {
  const scene = sceneOf(target);
  const page = await context.newPage();
  try {
    await page.goto(url);
    await ensureProject(page, 'Benchmark');
    await patchFirstScene(page, { content: scene.content, wordCount: scene.words });
    await page.reload();
    await page.locator('.word-count').getByText(`${scene.words.toLocaleString('en-GB')} words`).waitFor();
    // The caret in the middle paragraph, the worst place: text above and below it.
    await page.evaluate(() => {
      const editor = document.querySelector('.prose-text').editor;
      const paras = document.querySelectorAll('.prose-text p');
      const p = paras[Math.floor(paras.length / 2)];
      p.scrollIntoView({ block: 'center' });
      editor.commands.setTextSelection(editor.view.posAtDOM(p.firstChild, Math.floor(p.firstChild.length / 2)));
      editor.view.focus();
    });
    await page.evaluate(watchKeystrokes);
    const sentence = 'She turned the letter over twice, and then, with a sigh -- half vexed... ';
    const started = Date.now();
    for (let i = 0; i < KEYSTROKES; i++) await page.keyboard.type(sentence[i % sentence.length]);
    const elapsed = Date.now() - started;
    await page.getByTestId('save-state').getByText('Saved').waitFor();
    const r = await page.evaluate(() => ({ events: window.__events, frames: window.__frames, strokes: window.__strokes, work: window.__work }));
    const sorted = (list) => list.slice().sort((a, b) => a - b);
    return {
      words: scene.words,
      elapsed,
      work: sorted(r.work),
      strokes: sorted(r.strokes),
      eventWorst: r.events.reduce((m, e) => Math.max(m, e.duration), 0),
      handlerWorst: r.events.reduce((m, e) => Math.max(m, e.processing), 0),
      longFrames: r.frames,
    };
  } finally {
    await page.close();
  }
}

const pct = (list, q) => list[Math.min(list.length - 1, Math.floor(q * list.length))] ?? 0;
const ms = (v) => `${v.toFixed(1)} ms`;

const server = await serveInterface();
const browser = await launchBrowser();
try {
  const small = await measure(browser.context, server.url, 100);
  const large = await measure(browser.context, server.url, 10_000);
  for (const r of [small, large]) {
    console.log(`editor typing: ${KEYSTROKES} keystrokes into a ${r.words.toLocaleString('en-GB')}-word scene in ${r.elapsed} ms`);
    console.log(`  keydown until the next task: median ${ms(pct(r.work, 0.5))}, 95th ${ms(pct(r.work, 0.95))}, worst ${ms(r.work.at(-1))}`);
    console.log(`  to the frame after it: median ${ms(pct(r.strokes, 0.5))}, 95th ${ms(pct(r.strokes, 0.95))}, worst ${ms(r.strokes.at(-1))}`);
    console.log(`  Event Timing: worst key event ${r.eventWorst.toFixed(0)} ms to paint, worst handler ${ms(r.handlerWorst)}`);
    if (r.longFrames) console.log(`  long animation frames (over 50 ms): ${r.longFrames.length}${r.longFrames.length ? `, longest ${Math.max(...r.longFrames).toFixed(0)} ms` : ''}`);
  }
  console.log(
    `worst keystroke in the 10,000-word scene: handlers ${ms(large.handlerWorst)}, ${large.eventWorst.toFixed(0)} ms to paint ` +
      `(100-word scene: ${ms(small.handlerWorst)}, ${small.eventWorst.toFixed(0)} ms); one frame is ${ms(FRAME_MS)}; machine load ${loadavg()[0].toFixed(1)} on ${(await import('node:os')).cpus().length} cores`,
  );
} finally {
  await browser.close();
  await server.close();
}
