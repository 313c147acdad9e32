#!/usr/bin/env node
// The interface at novel scale (headless Chromium, built interface): projects of about 80,000, 150,000
// and 300,000 words (the benchmark novel once, twice and four times over, cut into scenes of about 700
// words), each with a 10,000-word scene, 200 story-bible entries and 20 photographs (JPEGs of about
// 0.7 MB, each at the start of a scene). For each size it reports:
// - Word and EPUB export: click to download, with the longest animation frame meanwhile (the first
//   export apart from the ones after it, which find the narrowed pictures kept);
// - opening the ebook view until the first chapter is in the preview, and a drag to the end until the last is;
// - opening the paged reader until it has counted its pages;
// - a save after a typing pause: its timer to "Saved", and the main thread's work meanwhile;
// - replace all "Northanger" (confirm to the notice) and its undo, with the main thread's work;
// - a scene switch (a 700-word scene, click to its text in the editor), with the main thread's work;
// - typing: per key, keydown until the next task (median and 95th percentile);
// - the JS heap, event listeners and DOM nodes after a garbage collection, before and after rounds of
//   scripted work (switching scenes, the ebook view and search, leaving and re-entering the writing views).
// "main thread" is the renderer's task time (DevTools' TaskDuration) over the action and the frame and
// 50 ms after it; "a click that does nothing" (focusing a field) shows the harness's own share of that.
// Full book in the print panel needs the desktop program's typesetter: bench/print-panel.mjs measures it.
//
// Usage: node bench/novel-scale.mjs [--sizes 80,150,300] [--runs N] [--rounds N] [--minutes N] [--no-exports] [--profile KEY] [--bare]
//   --minutes N    rounds of work for N minutes instead of a number of rounds, with the heap every 5 minutes
//   --bare         typing also into a plain editable copy of the editor's element with the same text
//   --profile KEY  where the main thread's time went in that measure (word, epub, ebookOpen, save, replace,
//                  undo, switch, typing); build with `npx vite build --minify false` for readable names
//   --trace KEY    the main thread's time in that measure by kind of work (script, style, layout, paint,
//                  storage...), from a DevTools trace: where time the profile calls "(program)" went, and its
//                  longest main-thread tasks with what ran inside them (a forced layout with the script
//                  stack that asked for it)
//   --exports-only  only the exports and the ebook view (for a quicker look at those)
//   (needs interface/dist: `cd interface && npm run build`)
import { cpus, loadavg } from 'node:os';
import { ensureProject, seedManuscript } from '../tests/lib/app.mjs';
import { pageSettled } from '../tests/lib/wait.mjs';
import { endTrace, median, numberArg, timed, watchFrames, withInterface } from './chromium-timing.mjs';
import { caretInMiddle, scaledNovel, seedEntries } from './novel-project.mjs';

const args = process.argv.slice(2);
const sizeArg = args.includes('--sizes') ? args[args.indexOf('--sizes') + 1] : '80,150,300';
const SIZES = sizeArg.split(',').map(Number);
const RUNS = numberArg('--runs', 2);
const ROUNDS = numberArg('--rounds', 10);
const MINUTES = numberArg('--minutes', 0);
const KEYS = 120;
const PACE_MS = 30;

/** `count` JPEG photographs made in the page (noise over gradients, so they do not compress away), stored as the project's pictures. */
function storePhotographs(page, names) {
  return page.evaluate(async (names) => {
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open('novel-app');
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const projectId = localStorage.getItem('novel-app:projectId');
    for (const [i, name] of names.entries()) {
      const canvas = new OffscreenCanvas(1800, 1200);
      const g = canvas.getContext('2d');
      const grad = g.createLinearGradient(0, 0, 1800, 1200);
      grad.addColorStop(0, `hsl(${i * 17}, 60%, 40%)`);
      grad.addColorStop(1, `hsl(${i * 17 + 120}, 50%, 70%)`);
      g.fillStyle = grad;
      g.fillRect(0, 0, 1800, 1200);
      const img = g.getImageData(0, 0, 1800, 1200);
      let seed = i + 1;
      for (let p = 0; p < img.data.length; p += 4) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        const n = (seed % 48) - 24;
        img.data[p] += n;
        img.data[p + 1] += n;
        img.data[p + 2] += n;
      }
      g.putImageData(img, 0, 0);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.85 })).arrayBuffer());
      await new Promise((resolve, reject) => {
        const tx = db.transaction('images', 'readwrite');
        tx.objectStore('images').put({ projectId, name, bytes, mime: 'image/jpeg', addedAt: Date.now() });
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      });
    }
    db.close();
  }, names);
}

/** The renderer's main-thread task time so far, in ms, and the heap, listeners and nodes (after a GC when `gc`). */
async function metrics(cdp, gc = false) {
  if (gc) await cdp.send('HeapProfiler.collectGarbage');
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(list.map((x) => [x.name, x.value]));
  return { task: m.TaskDuration * 1000, heap: m.JSHeapUsedSize / 2 ** 20, listeners: m.JSEventListeners, nodes: m.Nodes };
}

const TOTALS = numberArg('--totals', 25);
const BARE = args.includes('--bare');
const PROFILE = args.includes('--profile') ? args[args.indexOf('--profile') + 1] : null;
const TRACE = args.includes('--trace') ? args[args.indexOf('--trace') + 1] : null;

/** Busy time and self time by trace event name (with how often each ran) on the renderer's main thread(s). */
function printTrace(label, events) {
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || !main.has(`${e.pid}:${e.tid}`) || e.dur === undefined) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const self = new Map();
  const count = new Map();
  let busy = 0;
  for (const list of byThread.values()) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const stack = [];
    for (const e of list) {
      while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
      const parent = stack.at(-1);
      if (parent) parent.child = (parent.child ?? 0) + e.dur;
      else busy += e.dur / 1000;
      stack.push(e);
    }
    for (const e of list) {
      const key = e.name === 'FunctionCall' || e.name === 'EvaluateScript' ? `${e.name} ${e.args?.data?.functionName ?? ''}` : e.name;
      self.set(key, (self.get(key) ?? 0) + (e.dur - (e.child ?? 0)) / 1000);
      count.set(key, (count.get(key) ?? 0) + 1);
    }
  }
  console.log(`  trace of ${label}: ${busy.toFixed(0)} ms busy; main thread self time by event (times it ran):`);
  for (const [key, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 18)) console.log(`    ${t.toFixed(1).padStart(8)} ms  ${key} (${count.get(key)})`);
}

/** The functions with the most self time in a sampled CPU profile of the page, then with their callees. */
function printProfile(label, { nodes, samples, timeDeltas }) {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const keyOf = (f) => `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
  const self = new Map();
  const total = new Map();
  samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    if (f.functionName === '(idle)') return;
    const dt = timeDeltas[i] / 1000;
    self.set(keyOf(f), (self.get(keyOf(f)) ?? 0) + dt);
    const seen = new Set();
    for (let n = id; n !== undefined; n = parent.get(n)) seen.add(keyOf(byId.get(n).callFrame));
    for (const k of seen) total.set(k, (total.get(k) ?? 0) + dt);
  });
  const top = (map, n) => [...map].filter(([k]) => !k.startsWith('(root)')).sort((a, b) => b[1] - a[1]).slice(0, n);
  console.log(`  profile of ${label}, top self time:`);
  for (const [key, t] of top(self, 15)) console.log(`    ${t.toFixed(1).padStart(8)} ms  ${key}`);
  console.log(`  time with callees:`);
  for (const [key, t] of top(total, TOTALS)) console.log(`    ${t.toFixed(1).padStart(8)} ms  ${key}`);
}

/** Starts a trace of the renderer's timeline (`--trace`), ended by `traceSelfTime`. */
const startTrace = (cdp) => cdp.send('Tracing.start', { categories: 'devtools.timeline,blink', transferMode: 'ReturnAsStream' });

/** Ends the trace and prints the renderer main thread's self time by trace event (style, layout, paint...). */
async function traceSelfTime(cdp, label) {
  printTrace(label, await endTrace(cdp));
}

/** The longest task on the page's main thread in a trace, and the events inside it that took longest. */
function printLongestTask(label, events) {
  const tasks = events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.dur);
  const byThread = new Map();
  for (const t of tasks) byThread.set(`${t.pid}:${t.tid}`, (byThread.get(`${t.pid}:${t.tid}`) ?? 0) + t.dur);
  const mains = new Set(events.filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
  const longest = tasks.filter((t) => mains.has(`${t.pid}:${t.tid}`)).sort((a, b) => b.dur - a.dur).slice(0, 3);
  if (longest.length === 0) console.log(`  trace of ${label}: no main-thread tasks among ${events.length} events (threads ${[...new Set(events.filter((e) => e.name === 'thread_name').map((e) => e.args?.name))].join(', ')})`);
  for (const task of longest) {
    console.log(`  trace of ${label}: task of ${(task.dur / 1000).toFixed(0)} ms; inside it:`);
    const inside = events.filter((e) => e.pid === task.pid && e.tid === task.tid && e.ph === 'X' && e !== task && e.ts >= task.ts && e.ts + (e.dur ?? 0) <= task.ts + task.dur && (e.dur ?? 0) > 3000);
    for (const e of inside.sort((a, b) => a.ts - b.ts).slice(0, 25)) {
      const d = e.args?.data ?? {};
      // A forced layout carries the script stack that asked for it.
      const stack = (e.args?.beginData?.stackTrace ?? []).slice(0, 8).map((f) => `${f.functionName || '(anonymous)'}:${f.lineNumber}`);
      const what = stack.length ? `from ${stack.join(' < ')}` : String(d.functionName || d.url || d.type || d.name || '').slice(0, 80);
      console.log(`    ${((e.ts - task.ts) / 1000).toFixed(0).padStart(5)} +${(e.dur / 1000).toFixed(0).padStart(4)} ms  ${e.name} ${what}`);
    }
  }
}

/**
 * Runs `action` until `until` resolves: wall time, main-thread work and the longest animation frame.
 * `--profile KEY` prints where the main thread's time went for the measure of that key.
 */
async function work(page, cdp, action, until, key) {
  const profiling = PROFILE !== null && PROFILE === key;
  if (profiling) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const tracing = TRACE !== null && TRACE === key;
  const traced = [];
  let traceDone;
  if (tracing) {
    cdp.on('Tracing.dataCollected', ({ value }) => traced.push(...value));
    traceDone = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
    await cdp.send('Tracing.start', {
      transferMode: 'ReportEvents',
      traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink', 'IndexedDB', '__metadata', 'disabled-by-default-devtools.timeline.stack'] },
    });
  }
  const before = await metrics(cdp);
  const r = await timed(page, action, until);
  // Work the change leaves for the next frames (a render React schedules) belongs to it.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
  const after = await metrics(cdp);
  if (tracing) {
    await cdp.send('Tracing.end');
    await traceDone;
    printTrace(key, traced);
    printLongestTask(key, traced.splice(0));
    cdp.removeAllListeners('Tracing.dataCollected');
  }
  if (profiling) {
    printProfile(key, (await cdp.send('Profiler.stop')).profile);
    const parts = await page.evaluate(() => window.__longestParts);
    if (parts) {
      console.log(`  longest frame ${Math.round(r.frame)} ms: render ${Math.round(parts.render)} ms (style and layout ${Math.round(parts.layout)} ms); scripts:`);
      for (const x of parts.scripts) console.log(`    ${String(x.ms).padStart(6)} ms  ${x.what}${x.layout ? ` (forced layout ${x.layout} ms)` : ''}`);
    }
  }
  return { ms: r.ms, main: after.task - before.task, frame: r.frame ?? 0, result: r.result };
}

/**
 * Resolves once an element matching `selector` shows text matching `pattern`. A MutationObserver in
 * the page watches for it: a locator's polling would query the whole document every frame, and that
 * work would count as the interface's main-thread time.
 */
function textShown(page, selector, pattern, timeout = 120_000) {
  return page.evaluate(
    ([selector, source, flags, timeout]) =>
      new Promise((resolve, reject) => {
        const re = new RegExp(source, flags);
        const found = () => [...document.querySelectorAll(selector)].some((el) => re.test(el.textContent ?? ''));
        if (found()) return resolve();
        const observer = new MutationObserver(() => {
          if (!found()) return;
          observer.disconnect();
          clearTimeout(timer);
          resolve();
        });
        const timer = setTimeout(() => {
          observer.disconnect();
          reject(new Error(`nothing in ${selector} matched ${source}`));
        }, timeout);
        observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      }),
    [selector, pattern.source, pattern.flags, timeout],
  );
}
const escaped = (text) => new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));

const rail = (page, name) => page.getByRole('navigation', { name: 'Views' }).getByRole('button', { name, exact: true });
const writing = (page) => rail(page, 'Manuscript').click();
const editorText = (page) => page.locator('.prose-text');

async function openScene(page, title) {
  await page.locator('.binder-scene', { has: page.locator(`input[value="${title}"]`) }).click();
}

async function measure(browser, url, size) {
  const book = scaledNovel(size);
  const page = await browser.context.newPage();
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const out = { size, words: book.words, scenes: book.scenes, rows: {} };
  const add = (key, r) => (out.rows[key] ??= []).push(r);
  try {
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.addInitScript(watchFrames);
    await page.goto(url);
    await page.evaluate(() => indexedDB.deleteDatabase('novel-app'));
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await ensureProject(page, 'Northanger at scale');
    await seedManuscript(page, book.chapters);
    await seedEntries(page, 200, { letter: false });
    await storePhotographs(page, book.photographs);
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    await page.locator('.binder-scene').first().waitFor();

    // Exports.
    for (let run = 0; run < (args.includes('--no-exports') ? 0 : RUNS); run++) {
      await rail(page, 'Compile').click();
      await page.locator('.compile-head').getByRole('button', { name: 'Word', exact: true }).click();
      const button = page.locator('.compile-head').getByRole('button', { name: 'Compile', exact: true });
      add('word', await work(page, cdp, () => button.click(), () => page.waitForEvent('download', { timeout: 120_000 }), 'word'));
      await button.waitFor();
      await writing(page);
      await page.locator('iframe[title="Book preview"]').waitFor({ state: 'detached' });
      const frameHas = (title) => () =>
        page.waitForFunction(
          (title) => {
            const d = document.querySelector('iframe[title="Book preview"]')?.contentDocument;
            return [...(d?.querySelectorAll('h2.chapter') ?? [])].some((h) => h.textContent === title);
          },
          title,
          { polling: 20, timeout: 120_000 },
        );
      // Open: the first chapter in the preview. Then the reader drags to the end: the last chapter in it.
      add('ebookOpen', await work(page, cdp, () => rail(page, 'Ebook Formatting').click(), frameHas('Chapter 1'), 'ebookOpen'));
      const toEnd = () => page.evaluate(() => document.querySelector('iframe[title="Book preview"]').contentWindow.scrollTo(0, 1e9));
      add('ebookEnd', await work(page, cdp, toEnd, frameHas(`Chapter ${book.chapters.length}`), 'ebookEnd'));
      // The paged reader: the book laid out in pages, until it knows how many.
      const pages = () => page.waitForFunction(() => Number(document.querySelector('iframe[title="Reader preview"]')?.dataset.pages) > 1, null, { timeout: 120_000 });
      add('reader', await work(page, cdp, () => page.getByRole('button', { name: 'Read', exact: true }).click(), pages, 'reader'));
      await page.getByRole('button', { name: 'Close the reader preview' }).click();
      const epub = page.getByRole('button', { name: 'Export epub' });
      add('epub', await work(page, cdp, () => epub.click(), () => page.waitForEvent('download', { timeout: 120_000 }), 'epub'));
      await epub.waitFor();
      await writing(page);
    }

    if (args.includes('--exports-only')) return out;

    // Scene switches between two 700-word scenes.
    const [a, b] = book.switchScenes;
    await openScene(page, a.title);
    await editorText(page).getByText(a.first, { exact: false }).first().waitFor();
    for (let run = 0; run < RUNS + 2; run++) {
      const to = run % 2 ? a : b;
      // The row is found and brought into view first, and the switch is a plain click there: a locator's
      // click checks the target over frames in the page, and that work is the harness's, not the interface's.
      const row = page.locator('.binder-scene', { has: page.locator(`input[value="${to.title}"]`) });
      await row.scrollIntoViewIfNeeded();
      // The binder may still be bringing the rest of its rows in, and the selected row into view.
      await pageSettled(page);
      const box = await row.boundingBox();
      const click = () => page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      add('switch', await work(page, cdp, click, () => textShown(page, '.prose-text', escaped(to.first)), 'switch'));
    }

    // Typing in the middle of a 700-word scene, then the save after the pause.
    await page.evaluate(() => {
      window.__work = [];
      const channel = new MessageChannel();
      const pending = [];
      channel.port1.onmessage = () => {
        const t0 = pending.shift();
        window.__work.push(performance.now() - t0);
      };
      window.addEventListener('keydown', () => (pending.push(performance.now()), channel.port2.postMessage(0)), { capture: true });
    });
    await caretInMiddle(page);
    const sentence = 'She turned the letter over twice, and then, with a sigh, half vexed... ';
    const typeKeys = async (n, from = 0) => {
      let next = Date.now();
      for (let i = 0; i < n; i++) {
        const wait = next - Date.now();
        if (wait > 0) await new Promise((r) => setTimeout(r, wait));
        next = Date.now() + PACE_MS;
        await page.keyboard.type(sentence[(from + i) % sentence.length]);
      }
    };
    const saved = () => page.getByTestId('save-state').getByText('Saved').waitFor();
    await typeKeys(20);
    await saved();
    await page.evaluate(() => (window.__work = []));
    if (PROFILE === 'typing') {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
      await cdp.send('Profiler.start');
    }
    if (TRACE === 'typing') await startTrace(cdp);
    await typeKeys(KEYS, 20);
    if (TRACE === 'typing') await traceSelfTime(cdp, 'typing');
    if (PROFILE === 'typing') printProfile('typing', (await cdp.send('Profiler.stop')).profile);
    const spread = (keys) => ({ median: keys[Math.floor(keys.length / 2)], p95: keys[Math.floor(keys.length * 0.95)], worst: keys.at(-1) });
    out.keys = spread(await page.evaluate(() => window.__work.slice().sort((x, y) => x - y)));
    if (BARE) {
      // The same text in a plain editable copy of the editor's element (same styles, none of the
      // editor's handlers), the caret in the same place: what the browser's own editing costs.
      await page.evaluate(() => {
        const pm = document.querySelector('.prose-text');
        const bare = pm.cloneNode(true);
        bare.id = 'bare-editable';
        pm.before(bare);
        pm.style.display = 'none';
        bare.focus();
        const paras = bare.querySelectorAll('p');
        const p = paras[Math.floor(paras.length / 2)];
        p.scrollIntoView({ block: 'center' });
        getSelection().collapse(p.firstChild, Math.floor(p.firstChild.length / 2));
      });
      await typeKeys(20);
      await page.evaluate(() => (window.__work = []));
      if (TRACE === 'typing') await startTrace(cdp);
      await typeKeys(KEYS, 20);
      if (TRACE === 'typing') await traceSelfTime(cdp, 'typing in the bare copy');
      out.bare = spread(await page.evaluate(() => window.__work.slice().sort((x, y) => x - y)));
      await page.evaluate(() => {
        document.getElementById('bare-editable').remove();
        document.querySelector('.prose-text').style.display = '';
      });
      await caretInMiddle(page);
    }
    for (let run = 0; run < RUNS + 1; run++) {
      await saved();
      await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
      // One key, then the save 600 ms after it: from the key to "Saved", less the wait.
      const r = await work(page, cdp, () => page.keyboard.type('x'), async () => {
        await textShown(page, '[data-testid="save-state"]', /^Saving/);
        await textShown(page, '[data-testid="save-state"]', /^Saved$/);
      }, 'save');
      add('save', { ...r, ms: r.ms - 600 });
    }

    // Replace all, then undo it.
    for (let run = 0; run < RUNS; run++) {
      const [from, to] = run % 2 ? ['Fullerton', 'Northanger'] : ['Northanger', 'Fullerton'];
      await rail(page, 'Search').click();
      const field = page.getByLabel('Find in manuscript');
      await field.fill(from);
      await field.press('Enter');
      await page.getByTestId('search-count').waitFor();
      const replaceToggle = page.getByRole('button', { name: 'Replace', exact: true });
      if ((await replaceToggle.getAttribute('aria-pressed')) !== 'true') await replaceToggle.click();
      await page.getByLabel('Replace with').fill(to);
      // The harness's own share of a measure: a click that only focuses a field, and the same settling.
      add('floor', await work(page, cdp, () => page.getByLabel('Replace with').click(), () => Promise.resolve(), 'floor'));
      await page.getByRole('button', { name: /^Replace all/ }).click();
      const dialog = page.getByRole('dialog', { name: 'Replace everywhere?' });
      const confirm = dialog.getByRole('button', { name: 'Confirm' });
      const notice = page.getByText(/^Replaced \d+ in \d+ places?\./);
      const r = await work(page, cdp, () => confirm.click(), () => textShown(page, '[data-testid="notice"]', /^Replaced \d+ in \d+ places?\./), 'replace');
      r.hits = (await notice.textContent()).match(/\d+/)[0];
      add('replace', r);
      const undo = page.getByRole('button', { name: 'Undo (Ctrl+Z)' });
      add('undo', await work(page, cdp, () => undo.click(), () => textShown(page, '[data-testid="notice"]', /^Undid replacing/), 'undo'));
      await writing(page);
    }

    // Heap and listeners over rounds of work.
    await writing(page);
    out.heapBefore = await metrics(cdp, true);
    const started = Date.now();
    out.heapOverTime = [];
    let checkpoint = 5;
    for (let round = 0; MINUTES > 0 ? Date.now() - started < MINUTES * 60_000 : round < ROUNDS; round++) {
      const minutes = (Date.now() - started) / 60_000;
      if (MINUTES > 0 && minutes >= checkpoint) {
        out.heapOverTime.push({ minutes, rounds: round, ...(await metrics(cdp, true)) });
        checkpoint += 5;
      }
      out.rounds = round + 1;
      for (const s of [a, b, book.photoScene]) {
        await openScene(page, s.title);
        await editorText(page).getByText(s.first, { exact: false }).first().waitFor();
      }
      await rail(page, 'Ebook Formatting').click();
      await page.locator('iframe[title="Book preview"]').waitFor();
      await rail(page, 'Search').click();
      await page.getByLabel('Find in manuscript').waitFor();
      await writing(page);
      await editorText(page).waitFor();
    }
    out.heapAfter = await metrics(cdp, true);
    return out;
  } finally {
    await page.close();
  }
}

const f = (x) => `${Math.round(x)}`;
/** Narrowed pictures are kept for the session, so the first export of a book and the ones after differ. */
const firstAndLater = (rows) => (rows?.length > 1 ? `; first ${f(rows[0].ms)} ms, later ${f(median(rows.slice(1).map((x) => x.ms)))} ms` : '');
function report(r) {
  console.log(`${r.size}k: ${r.words.toLocaleString('en-GB')} words in ${r.scenes} scenes, 200 entries, 20 photographs`);
  const line = (label, key, extra = '') => {
    const rows = r.rows[key];
    if (!rows) return;
    const ms = median(rows.map((x) => x.ms));
    const main = median(rows.map((x) => x.main));
    const frame = Math.max(...rows.map((x) => x.frame));
    console.log(`  ${label.padEnd(30)} ${f(ms).padStart(6)} ms (median of ${rows.length}), main thread ${f(main)} ms, longest frame ${f(frame)} ms${extra}`);
  };
  line('Word export', 'word', firstAndLater(r.rows.word));
  line('EPUB export', 'epub', firstAndLater(r.rows.epub));
  line('ebook view open', 'ebookOpen');
  line('ebook view, drag to the end', 'ebookEnd');
  line('paged reader open', 'reader');
  line('save (timer to "Saved")', 'save');
  line('a click that does nothing', 'floor');
  line('replace all', 'replace', r.rows.replace ? `, ${r.rows.replace[0].hits} hits` : '');
  line('undo of replace all', 'undo');
  line('scene switch (700 words)', 'switch');
  if (!r.keys) return;
  const keys = (label, k) => console.log(`  ${label.padEnd(30)} median ${k.median.toFixed(1)} ms, 95th ${k.p95.toFixed(1)} ms, worst ${k.worst.toFixed(1)} ms`);
  keys('typing, keydown to next task', r.keys);
  if (r.bare) keys('same in a bare editable copy', r.bare);
  const h = (m) => `heap ${m.heap.toFixed(1)} MB, ${m.listeners} listeners, ${m.nodes} nodes`;
  for (const m of r.heapOverTime) console.log(`  after ${m.minutes.toFixed(1)} minutes (${m.rounds} rounds): ${h(m)}`);
  console.log(`  before ${r.rounds} rounds of work: ${h(r.heapBefore)}; after: ${h(r.heapAfter)}`);
}

await withInterface(async (browser, url) => {
  for (const size of SIZES) report(await measure(browser, url, size));
});
console.log(`machine load ${loadavg().map((x) => x.toFixed(1)).join(' / ')} (1, 5, 15 min) on ${cpus().length} cores`);
