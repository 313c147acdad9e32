#!/usr/bin/env node
// Typing into the built interface (headless Chromium): a 10,000-word scene, and a scene of a novel-sized
// project (the whole novel, its chapters cut into scenes of about 700 words). Each keystroke is timed with
// the Event Timing API (its handlers, the editor's update included, and its time to the next paint) and
// by the page's own clock (keydown until the next task, and until the frame after it); long animation
// frames are counted. A 100-word scene typed the same way in the same run shows what the machine and the
// browser cost without a long text. Prints the worst keystroke of each.
//
// The first keystrokes of each scene warm the page up (code compiled on first use, the first save) and
// are not counted. Keys are sent at a steady pace, faster than anyone types but slow enough that each
// one can have its own frame; halfway through, the typing pauses until the scene is saved: the save is
// timed from its timer to "Saved" (with the longest frame meanwhile; --trace adds the main thread's
// busy time and longest task). Then the typing resumes a few times just after a save has started, as it
// does when a writer pauses a moment longer than the save's delay; those keystrokes are reported apart.
// `--pace 0` sends keys back to back.
//
// The project holds a story bible of ENTRIES entries (default 200), one of which ("the letter") the typed
// sentence names, so automatic linking both looks for names and links one in every sentence.
//
// Usage: node bench/editor-typing.mjs [KEYSTROKES] [--pace MS] [--throttle N] [--entries N] [--profile] [--trace]
//   (needs interface/dist: `cd interface && npm run build`; build with `--minify false` for readable
//   function names in --profile)
//   --throttle the page's processor slowed N times while typing, as on a slower machine
//   --profile  the functions with the most self time while typing (sampled CPU profile)
//   --trace    the renderer main thread's time by trace event while typing (style, layout, paint...)
//   --entries  the number of story-bible entries in the project (0 for none)
import { cpus, loadavg } from 'node:os';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { ensureProject, patchFirstScene, seedManuscript } from '../tests/lib/app.mjs';
import { caretInMiddle, novelChapters, readNovel, seedEntries } from './novel-project.mjs';
import { endTrace } from './chromium-timing.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const PROFILE = args.includes('--profile');
const TRACE = args.includes('--trace');
const PACE_MS = option('--pace', 30);
const THROTTLE = option('--throttle', 1);
const ENTRIES = option('--entries', 200);
const KEYSTROKES = Number(args.find((a, i) => /^\d+$/.test(a) && !['--pace', '--throttle', '--entries'].includes(args[i - 1])) ?? 300);
const WARM_UP = 20;
const FRAME_MS = 1000 / 60;
const novel = readNovel();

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
    for (const e of list.getEntries()) window.__events.push({ at: e.startTime, duration: e.duration, processing: e.processingEnd - e.processingStart });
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
  channel.port1.onmessage = () => {
    const t0 = pending.shift();
    const now = performance.now();
    window.__work.push({ at: t0, ms: now - t0 });
    window.__lastKeyTask = now;
  };
  window.addEventListener(
    'keydown',
    () => {
      const t0 = performance.now();
      pending.push(t0);
      channel.port2.postMessage(0);
      requestAnimationFrame(() => setTimeout(() => window.__strokes.push({ at: t0, ms: performance.now() - t0 }), 0));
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

// Each phase is marked in the page's clock and, for --trace, in the trace as a time stamp.
const phase = (page, name) =>
  page.evaluate((name) => {
    window.__phases.push({ name, at: performance.now() });
    console.timeStamp(`phase:${name}`);
  }, name);

/** Records when the label reads "Saved", and every frame while `window.__frameProbe` is on. */
function watchSaves() {
  window.__saved = [];
  window.__rafs = [];
  const label = document.querySelector('[data-testid="save-state"]');
  new MutationObserver(() => {
    if (label.textContent === 'Saved') window.__saved.push(performance.now());
  }).observe(label, { childList: true, characterData: true, subtree: true });
  window.__frameProbe = (on) => {
    window.__probing = on;
    const tick = (t) => {
      window.__rafs.push(t);
      if (window.__probing) requestAnimationFrame(tick);
    };
    if (on) requestAnimationFrame(tick);
  };
}

const RESUMES = 3;
const RESUME_KEYS = 8;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Opens a project made by `seed` (which returns the words of the scene typed into, the first one), types
 * into the middle of that scene, pauses until it is saved, types again, and then RESUMES times resumes
 * typing just after the save has started, as a writer does who pauses a moment longer than the delay.
 */
async function measure(context, url, label, seed) {
  const page = await context.newPage();
  try {
    await page.goto(url);
    await ensureProject(page, 'Benchmark');
    const words = await seed(page);
    if (ENTRIES > 0) await seedEntries(page, ENTRIES);
    await page.reload();
    await page.locator('.word-count').getByText(`${words.toLocaleString('en-GB')} words`).waitFor();
    // The caret in the middle paragraph, the worst place: text above and below it.
    await caretInMiddle(page);
    await typeKeys(page, 0, WARM_UP);
    await waitSaved(page);
    await settle(page);
    await page.evaluate(watchKeystrokes);
    await page.evaluate(watchSaves);
    const cdp = PROFILE || TRACE || THROTTLE > 1 ? await context.newCDPSession(page) : null;
    if (THROTTLE > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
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
    await page.evaluate(() => window.__frameProbe(true));
    await waitSaved(page);
    await settle(page);
    await page.evaluate(() => window.__frameProbe(false));
    await phase(page, 'typing');
    await typeKeys(page, WARM_UP + half, KEYSTROKES - half);
    const elapsed = Date.now() - started;
    let at = WARM_UP + KEYSTROKES;
    for (let i = 0; i < RESUMES; i++) {
      await waitSaved(page);
      await settle(page);
      await typeKeys(page, at, 6);
      await phase(page, `pause ${i}`);
      await sleep(600 + 5);
      await phase(page, `resume ${i}`);
      await typeKeys(page, at + 6, RESUME_KEYS);
      await phase(page, `resumed ${i}`);
      at += 6 + RESUME_KEYS;
    }
    const profile = PROFILE ? (await cdp.send('Profiler.stop')).profile : null;
    const trace = TRACE ? await endTrace(cdp) : null;
    await waitSaved(page);
    const r = await page.evaluate(() => ({
      events: window.__events,
      frames: window.__frames,
      strokes: window.__strokes,
      work: window.__work,
      phases: window.__phases,
      saved: window.__saved,
      rafs: window.__rafs,
    }));
    const at_ = (name) => r.phases.find((p) => p.name === name).at;
    const sorted = (list) => list.slice().sort((a, b) => a - b);
    // Long frames that start while the typing pauses for the save belong to saving, the rest to typing.
    const [pause, resume] = [at_('pause'), at_('typing')];
    const saving = (f) => f.start >= pause && f.start < resume;
    const typing = (x) => x.at < pause || (x.at >= resume && x.at < at_('pause 0'));
    const resumed = (x) => [...Array(RESUMES).keys()].some((i) => x.at >= at_(`resume ${i}`) && x.at < at_(`resumed ${i}`));
    // The save's timer starts when the last keystroke before the pause has been handled.
    const lastKey = r.work.filter((w) => w.at < pause).at(-1);
    const fired = lastKey.at + lastKey.ms + 600;
    const savedAt = r.saved.find((t) => t > fired);
    const rafs = r.rafs.filter((t) => t >= fired - FRAME_MS && t <= savedAt + 100);
    const gaps = rafs.slice(1).map((t, i) => t - rafs[i]);
    const resumeFrames = r.frames && r.frames.filter((f) => [...Array(RESUMES).keys()].some((i) => f.start + f.duration >= at_(`resume ${i}`) && f.start < at_(`resumed ${i}`)));
    return {
      label,
      words,
      elapsed,
      work: sorted(r.work.filter(typing).map((w) => w.ms)),
      strokes: sorted(r.strokes.filter(typing).map((w) => w.ms)),
      eventWorst: r.events.filter(typing).reduce((m, e) => Math.max(m, e.duration), 0),
      handlerWorst: r.events.filter(typing).reduce((m, e) => Math.max(m, e.processing), 0),
      typingFrames: r.frames && r.frames.filter((f) => !saving(f) && typing({ at: f.start })).map((f) => f.duration),
      savingFrames: r.frames && r.frames.filter(saving).map((f) => f.duration),
      saveWall: savedAt - fired,
      saveWindow: { pause, fired, savedAt },
      saveGap: gaps.length ? Math.max(...gaps) : NaN,
      resumedWork: sorted(r.work.filter(resumed).map((w) => w.ms)),
      resumedStrokes: sorted(r.strokes.filter(resumed).map((w) => w.ms)),
      resumedEventWorst: r.events.filter(resumed).reduce((m, e) => Math.max(m, e.duration), 0),
      resumedFrames: resumeFrames && resumeFrames.map((f) => f.duration),
      profile,
      trace,
    };
  } finally {
    await page.close();
  }
}

const pct = (list, q) => list[Math.min(list.length - 1, Math.floor(q * list.length))] ?? 0;
const ms = (v) => `${v.toFixed(1)} ms`;
const top = (map, n) => [...map].sort((a, b) => b[1] - a[1]).slice(0, n);

/** The functions that took the most time themselves while typing, from a sampled CPU profile. */
function printProfile(r) {
  const { nodes, samples, timeDeltas, startTime } = r.profile;
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const keyOf = (f) => `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
  const selfTime = (from = -Infinity, to = Infinity) => {
    const self = new Map();
    const total = new Map();
    let busy = 0;
    let at = startTime;
    samples.forEach((id, i) => {
      at += timeDeltas[i];
      const f = byId.get(id).callFrame;
      if (f.functionName === '(idle)' || at < from || at >= to) return;
      const key = keyOf(f);
      const dt = timeDeltas[i] / 1000;
      self.set(key, (self.get(key) ?? 0) + dt);
      busy += dt;
      const seen = new Set();
      for (let n = id; n !== undefined; n = parent.get(n)) seen.add(keyOf(byId.get(n).callFrame));
      for (const k of seen) total.set(k, (total.get(k) ?? 0) + dt);
    });
    return { self, total, busy };
  };
  const all = selfTime();
  console.log(`profile of the ${r.label}: ${all.busy.toFixed(0)} ms busy ("(program)" is the browser's own work); top self time:`);
  for (const [key, t] of top(all.self, 15)) console.log(`  ${t.toFixed(1).padStart(7)} ms  ${key}`);
  // With --trace too, the profile's clock is the trace's: the save alone, from its timer to 50 ms after "Saved".
  const pauseMark = r.trace?.find((e) => e.name === 'TimeStamp' && e.args?.data?.message === 'phase:pause')?.ts;
  if (pauseMark === undefined) return;
  const { pause, fired, savedAt } = r.saveWindow;
  const toTrace = (t) => pauseMark + (t - pause) * 1000;
  const save = selfTime(toTrace(fired) - 1000, toTrace(savedAt) + 50_000);
  console.log(`  the save alone: ${save.busy.toFixed(1)} ms busy; top self time:`);
  for (const [key, t] of top(save.self, 12)) console.log(`    ${t.toFixed(1).padStart(7)} ms  ${key}`);
  console.log(`  the save alone, time with callees:`);
  for (const [key, t] of top(save.total, 20)) if (!key.startsWith('(root)')) console.log(`    ${t.toFixed(1).padStart(7)} ms  ${key}`);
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
    e.top = !stack.length;
    if (stack.length) stack.at(-1).child += e.dur;
    else busy += e.dur / 1000;
    e.child = 0;
    stack.push(e);
  }
  for (const e of on) self.set(e.name, (self.get(e.name) ?? 0) + (e.dur - e.child) / 1000);
  console.log(`trace of the ${r.label}: ${busy.toFixed(0)} ms busy; main thread self time by event:`);
  for (const [name, t] of top(self, 15)) console.log(`  ${t.toFixed(1).padStart(7)} ms  ${name}`);
  // The main thread's work between two phase marks: its busy time and its longest task.
  const mark = (name) => events.find((e) => e.name === 'TimeStamp' && e.args?.data?.message === `phase:${name}`)?.ts;
  const window_ = (from, to) => {
    const tasks = on.filter((e) => e.top && e.ts >= from && e.ts < to);
    const self = new Map();
    for (const e of on) if (e.ts >= from && e.ts < to) self.set(e.name, (self.get(e.name) ?? 0) + (e.dur - e.child) / 1000);
    return { busy: tasks.reduce((n, e) => n + e.dur, 0) / 1000, longest: tasks.reduce((m, e) => Math.max(m, e.dur), 0) / 1000, self };
  };
  // The page's clock against the trace's, by the pause mark: the save runs from its timer to "Saved".
  const { pause, fired, savedAt } = r.saveWindow;
  const toTrace = (t) => mark('pause') + (t - pause) * 1000;
  // Work the store's change leaves for later (a render React schedules) follows "Saved" closely.
  const save = window_(toTrace(fired) - 1000, toTrace(savedAt) + 50_000);
  console.log(`  from the save's timer to 50 ms after "Saved": ${ms(save.busy)} busy, longest task ${ms(save.longest)}`);
  console.log(`    ${top(save.self, 8).map(([name, t]) => `${name} ${t.toFixed(1)}`).join(', ')}`);
  const pausing = window_(mark('pause'), mark('typing'));
  console.log(`  the whole pause for the save: ${ms(pausing.busy)} busy, longest task ${ms(pausing.longest)}`);
  for (let i = 0; i < RESUMES; i++) {
    const w = window_(mark(`resume ${i}`), mark(`resumed ${i}`));
    console.log(`  resumed typing ${i + 1} (a save and ${RESUME_KEYS} keystrokes): ${ms(w.busy)} busy, longest task ${ms(w.longest)}`);
  }
}

const frames = (list) => (list.length ? `${list.length}, longest ${Math.max(...list).toFixed(0)} ms` : '0');

const server = await serveInterface();
const browser = await launchBrowser();
try {
  const one = (target) => async (page) => {
    const scene = sceneOf(target);
    await patchFirstScene(page, { content: scene.content, wordCount: scene.words });
    return scene.words;
  };
  const chapters = novelChapters(novel);
  const scenes = chapters.flatMap((c) => c.scenes);
  const novelWords = scenes.reduce((n, s) => n + s.wordCount, 0);
  const novelLabel = `${scenes[0].wordCount}-word scene of a ${novelWords.toLocaleString('en-GB')}-word project (${chapters.length} chapters, ${scenes.length} scenes)`;
  // The project is shared by the pages, so the novel, which replaces its scenes, comes last.
  const small = await measure(browser.context, server.url, '100-word scene', one(100));
  const large = await measure(browser.context, server.url, '10,000-word scene', one(10_000));
  const book = await measure(browser.context, server.url, novelLabel, async (page) => {
    await seedManuscript(page, chapters);
    return scenes[0].wordCount;
  });
  const pace =
    (PACE_MS > 0 ? `one every ${PACE_MS} ms at most` : 'back to back') +
    (THROTTLE > 1 ? `, processor ${THROTTLE}× slower` : '') +
    `, ${ENTRIES} story-bible entries`;
  const results = [small, large, book];
  for (const r of results) {
    console.log(`editor typing: ${KEYSTROKES} keystrokes (${pace}, after ${WARM_UP} to warm up) into a ${r.label} in ${r.elapsed} ms`);
    console.log(`  keydown until the next task: median ${ms(pct(r.work, 0.5))}, 95th ${ms(pct(r.work, 0.95))}, worst ${ms(r.work.at(-1))}`);
    console.log(`  to the frame after it: median ${ms(pct(r.strokes, 0.5))}, 95th ${ms(pct(r.strokes, 0.95))}, worst ${ms(r.strokes.at(-1))}`);
    console.log(`  Event Timing: worst key event ${r.eventWorst.toFixed(0)} ms to paint, worst handler ${ms(r.handlerWorst)}`);
    if (r.typingFrames) console.log(`  long animation frames (over 50 ms): while typing ${frames(r.typingFrames)}; while saving in the pause ${frames(r.savingFrames)}`);
    console.log(`  save: ${ms(r.saveWall)} from its timer to "Saved"; longest frame meanwhile ${ms(r.saveGap)}`);
    console.log(
      `  ${RESUMES}×${RESUME_KEYS} keystrokes resumed just after a save starts: until the next task median ${ms(pct(r.resumedWork, 0.5))}, worst ${ms(r.resumedWork.at(-1))}; ` +
        `to the frame after it median ${ms(pct(r.resumedStrokes, 0.5))}, worst ${ms(r.resumedStrokes.at(-1))}; worst key event ${r.resumedEventWorst.toFixed(0)} ms to paint` +
        (r.resumedFrames ? `; long frames ${frames(r.resumedFrames)}` : ''),
    );
  }
  if (PROFILE) for (const r of results) printProfile(r);
  if (TRACE) for (const r of results) printTrace(r);
  const worst = (r) =>
    `handlers ${ms(r.handlerWorst)}, ${r.eventWorst.toFixed(0)} ms to paint, ${r.typingFrames ? r.typingFrames.length : '?'} long frames while typing`;
  const saveLine = (r) => `save ${ms(r.saveWall)} to "Saved", longest frame ${ms(r.saveGap)}; resumed keystroke worst ${ms(r.resumedStrokes.at(-1))} to the frame after it`;
  console.log(`worst keystroke in the 10,000-word scene: ${worst(large)}`);
  console.log(`worst keystroke in the 100-word scene:    ${worst(small)}`);
  console.log(`worst keystroke in the novel:             ${worst(book)}`);
  for (const r of results) console.log(`${r.label}: ${saveLine(r)}`);
  console.log(`one frame is ${ms(FRAME_MS)}; machine load ${loadavg()[0].toFixed(1)} on ${cpus().length} cores`);
} finally {
  await browser.close();
  await server.close();
}
