#!/usr/bin/env node
// Typing into a 10,000-word scene of the built interface (headless Chromium). Each keystroke is timed
// with the Event Timing API (its handlers, the editor's update included, and its time to the next
// paint) and by the page's own clock (keydown until the next task, and until the frame after it);
// long animation frames are counted. A 100-word scene typed the same way in the same run shows what the
// machine and the browser cost without a long text. Prints the worst keystroke of each.
//
// The first keystrokes of each scene warm the page up (code compiled on first use, the first save) and
// are not counted. Keys are sent at a steady pace, faster than anyone types but slow enough that each
// one can have its own frame; halfway through, the typing pauses until the scene is saved, so the save
// and the keystroke that resumes after it are measured too. `--pace 0` sends keys back to back.
//
// Usage: node bench/editor-typing.mjs [KEYSTROKES] [--pace MS] [--profile] [--trace]
//   (needs interface/dist: `cd interface && npm run build`; build with `--minify false` for readable
//   function names in --profile)
//   --profile  the functions with the most self time while typing (sampled CPU profile)
//   --trace    the renderer main thread's time by trace event while typing (style, layout, paint...)
import { existsSync, readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { ensureProject, patchFirstScene } from '../tests/lib/app.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dataDir = process.env.TS_DATA || [resolve(here, '../../shared/data'), '/work/shared/data'].find((d) => existsSync(d));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const PROFILE = args.includes('--profile');
const TRACE = args.includes('--trace');
const PACE_MS = option('--pace', 30);
const KEYSTROKES = Number(args.find((a, i) => /^\d+$/.test(a) && args[i - 1] !== '--pace') ?? 300);
const WARM_UP = 20;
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
  window.__phases = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__events.push({ duration: e.duration, processing: e.processingEnd - e.processingStart });
  }).observe({ type: 'event', durationThreshold: 16, buffered: false });
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__frames.push({ start: e.startTime, duration: e.duration });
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

const SENTENCE = 'She turned the letter over twice, and then, with a sigh -- half vexed... ';
const settle = (page) => page.evaluate(() => new Promise((r) => requestIdleCallback(() => setTimeout(r, 200), { timeout: 2000 })));
const waitSaved = (page) => page.getByTestId('save-state').getByText('Saved').waitFor();

/** Types keys of the sentence from `from`, one every PACE_MS at most. */
async function typeKeys(page, from, count) {
  let next = Date.now();
  for (let i = from; i < from + count; i++) {
    const wait = next - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    next = Date.now() + PACE_MS;
    await page.keyboard.type(SENTENCE[i % SENTENCE.length]);
  }
}

const phase = (page, name) => page.evaluate((name) => window.__phases.push({ name, at: performance.now() }), name);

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
    await typeKeys(page, 0, WARM_UP);
    await waitSaved(page);
    await settle(page);
    await page.evaluate(watchKeystrokes);
    const cdp = PROFILE || TRACE ? await context.newCDPSession(page) : null;
    if (TRACE) await cdp.send('Tracing.start', { categories: 'devtools.timeline,blink', transferMode: 'ReturnAsStream' });
    if (PROFILE) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
      await cdp.send('Profiler.start');
    }
    // Starting a trace or a profile costs the page a long task of its own; it is not a keystroke's.
    if (cdp) await settle(page);
    const half = Math.floor(KEYSTROKES / 2);
    const started = Date.now();
    await typeKeys(page, WARM_UP, half);
    await phase(page, 'pause');
    await waitSaved(page);
    await settle(page);
    await phase(page, 'typing');
    await typeKeys(page, WARM_UP + half, KEYSTROKES - half);
    const elapsed = Date.now() - started;
    const profile = PROFILE ? (await cdp.send('Profiler.stop')).profile : null;
    const trace = TRACE ? await endTrace(cdp) : null;
    await waitSaved(page);
    const r = await page.evaluate(() => ({ events: window.__events, frames: window.__frames, strokes: window.__strokes, work: window.__work, phases: window.__phases }));
    const sorted = (list) => list.slice().sort((a, b) => a - b);
    // Long frames that start while the typing pauses for the save belong to saving, the rest to typing.
    const [pause, resume] = r.phases.map((p) => p.at);
    const saving = (f) => f.start >= pause && f.start < resume;
    return {
      words: scene.words,
      elapsed,
      work: sorted(r.work),
      strokes: sorted(r.strokes),
      eventWorst: r.events.reduce((m, e) => Math.max(m, e.duration), 0),
      handlerWorst: r.events.reduce((m, e) => Math.max(m, e.processing), 0),
      typingFrames: r.frames && r.frames.filter((f) => !saving(f)).map((f) => f.duration),
      savingFrames: r.frames && r.frames.filter(saving).map((f) => f.duration),
      profile,
      trace,
    };
  } finally {
    await page.close();
  }
}

async function endTrace(cdp) {
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await done;
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle: stream });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, 'base64').toString() : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send('IO.close', { handle: stream });
  const parsed = JSON.parse(text);
  return Array.isArray(parsed) ? parsed : parsed.traceEvents;
}

const pct = (list, q) => list[Math.min(list.length - 1, Math.floor(q * list.length))] ?? 0;
const ms = (v) => `${v.toFixed(1)} ms`;
const top = (map, n) => [...map].sort((a, b) => b[1] - a[1]).slice(0, n);

/** The functions that took the most time themselves while typing, from a sampled CPU profile. */
function printProfile(r) {
  const self = new Map();
  const { nodes, samples, timeDeltas } = r.profile;
  const byId = new Map(nodes.map((n) => [n.id, n]));
  let busy = 0;
  samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    if (f.functionName === '(idle)') return;
    const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
    self.set(key, (self.get(key) ?? 0) + timeDeltas[i] / 1000);
    busy += timeDeltas[i] / 1000;
  });
  console.log(`profile of the ${r.words.toLocaleString('en-GB')}-word scene: ${busy.toFixed(0)} ms busy ("(program)" is the browser's own work); top self time:`);
  for (const [key, t] of top(self, 15)) console.log(`  ${t.toFixed(1).padStart(7)} ms  ${key}`);
}

/** Self time of the renderer main thread's trace events, by name: where the time outside script goes. */
function printTrace(r) {
  const events = r.trace;
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const on = events
    .filter((e) => e.ph === 'X' && e.pid === main.pid && e.tid === main.tid && e.dur !== undefined)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const self = new Map();
  const stack = [];
  let busy = 0;
  for (const e of on) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
    if (stack.length) stack.at(-1).child += e.dur;
    else busy += e.dur / 1000;
    e.child = 0;
    stack.push(e);
  }
  for (const e of on) self.set(e.name, (self.get(e.name) ?? 0) + (e.dur - e.child) / 1000);
  console.log(`trace of the ${r.words.toLocaleString('en-GB')}-word scene: ${busy.toFixed(0)} ms busy; main thread self time by event:`);
  for (const [name, t] of top(self, 15)) console.log(`  ${t.toFixed(1).padStart(7)} ms  ${name}`);
}

const frames = (list) => (list.length ? `${list.length}, longest ${Math.max(...list).toFixed(0)} ms` : '0');

const server = await serveInterface();
const browser = await launchBrowser();
try {
  const small = await measure(browser.context, server.url, 100);
  const large = await measure(browser.context, server.url, 10_000);
  const pace = PACE_MS > 0 ? `one every ${PACE_MS} ms at most` : 'back to back';
  for (const r of [small, large]) {
    console.log(`editor typing: ${KEYSTROKES} keystrokes (${pace}, after ${WARM_UP} to warm up) into a ${r.words.toLocaleString('en-GB')}-word scene in ${r.elapsed} ms`);
    console.log(`  keydown until the next task: median ${ms(pct(r.work, 0.5))}, 95th ${ms(pct(r.work, 0.95))}, worst ${ms(r.work.at(-1))}`);
    console.log(`  to the frame after it: median ${ms(pct(r.strokes, 0.5))}, 95th ${ms(pct(r.strokes, 0.95))}, worst ${ms(r.strokes.at(-1))}`);
    console.log(`  Event Timing: worst key event ${r.eventWorst.toFixed(0)} ms to paint, worst handler ${ms(r.handlerWorst)}`);
    if (r.typingFrames) console.log(`  long animation frames (over 50 ms): while typing ${frames(r.typingFrames)}; while saving in the pause ${frames(r.savingFrames)}`);
  }
  if (PROFILE) for (const r of [small, large]) printProfile(r);
  if (TRACE) for (const r of [small, large]) printTrace(r);
  const worst = (r) =>
    `handlers ${ms(r.handlerWorst)}, ${r.eventWorst.toFixed(0)} ms to paint, ${r.typingFrames ? r.typingFrames.length : '?'} long frames while typing`;
  console.log(`worst keystroke in the 10,000-word scene: ${worst(large)}`);
  console.log(`worst keystroke in the 100-word scene:    ${worst(small)}`);
  console.log(`one frame is ${ms(FRAME_MS)}; machine load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores`);
} finally {
  await browser.close();
  await server.close();
}
