// The print panel in the desktop program with the benchmark novel and the real typesetter:
// - the live sample: from a change of the print style to its new sample page decoded on screen (120 ms of
//   it is the panel's wait for further changes);
// - Full book: from the button to page 1 (the first spread), to the call's end and to the pages around the
//   view decoded, with the longest gap between the page's frames meanwhile (its longest block);
// - memory before and after 5 Full book opens, each looked at in Spreads and left again;
// - 100 changes in quick succession: how many samples land (every stale one must be dropped), the
//   program's memory before and after, and the job folders left in its temporary folder.
// Memory is given in all and by process: the host (tessalind), its typesetting processes (tessalind-types)
// and WebKit's web and network processes.
// Usage: node bench/print-panel.mjs [RUNS] [--memory]   (--memory: the Full book opens alone; needs an X
// display; bench/print-panel.sh gives it one)
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { availableParallelism } from 'node:os';
import { launchDesktop, makeDataDir, removeDataDir } from '../tests/lib/desktop.mjs';
import { createProject, PAGE_HELPERS, seedAndReload } from '../tests/lib/desktop-project.mjs';
import { median } from './chromium-timing.mjs';
import { novelChapters, readNovel } from './novel-project.mjs';

const here = import.meta.dirname;
process.env.TESSALIND_BUILD = process.env.TS_BUILD ?? resolve(here, '../build');
const memoryOnly = process.argv.includes('--memory');
const runs = Number(process.argv.slice(2).find((a) => /^\d+$/.test(a)) ?? 7);
const text = readNovel();

/** Resident memory of the program's processes (the program, its typesetting and web processes), in MB, in all
 * and by process name (the host, tessalind-types, WebKitWebProcess, WebKitNetworkProcess), with the anonymous
 * part of each. */
function programMemory(rootPid) {
  const parent = new Map();
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const within = (pid) => {
    for (let p = pid, n = 0; p > 1 && n < 50; p = parent.get(p) ?? 0, n++) if (p === rootPid) return true;
    return false;
  };
  let kb = 0;
  const byName = {};
  for (const pid of parent.keys()) {
    if (pid === rootPid || !within(pid)) continue;
    let status;
    try {
      status = readFileSync(`/proc/${pid}/status`, 'utf8');
    } catch {
      continue;
    }
    const rss = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    const anon = Number(/RssAnon:\s+(\d+)/.exec(status)?.[1] ?? 0);
    const name = /Name:\s+(\S+)/.exec(status)?.[1] ?? pid;
    kb += rss;
    const n = (byName[name] ??= { rss: 0, anon: 0 });
    n.rss += rss / 1024;
    n.anon += anon / 1024;
  }
  return { total: kb / 1024, byName };
}

const mb = (m) =>
  `${m.total.toFixed(0)} MB (` +
  Object.entries(m.byName)
    .filter(([, v]) => v.rss >= 1)
    .map(([k, v]) => `${k} ${v.rss.toFixed(0)}, anon ${v.anon.toFixed(0)}`)
    .join('; ') +
  ')';

const ms = (x) => `${Math.round(x)} ms`;

// In the page: change the print setup's select `label` to `value` and time until the new sample page has
// loaded and the frame after it has begun. A mutation observer sees the new picture the moment it is added.
const TIME_SAMPLE = `${PAGE_HELPERS}
  const [label, value] = args;
  const select = [...document.querySelectorAll('[data-testid="print-setup"] label')].find((l) => l.textContent.startsWith(label)).querySelector('select');
  const old = document.querySelector('img[alt="Sample page 1"]')?.src;
  const fresh = new Promise((resolve) => {
    const look = () => {
      const img = document.querySelector('img[alt="Sample page 1"]');
      if (img && img.src !== old) {
        watch.disconnect();
        resolve(img);
      }
    };
    const watch = new MutationObserver(look);
    watch.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });
  });
  select.value = value;
  select.dispatchEvent(new Event('change', { bubbles: true }));
  const t0 = performance.now();
  const img = await fresh;
  if (!img.complete) await new Promise((r) => img.addEventListener('load', r, { once: true }));
  await new Promise((r) => requestAnimationFrame(() => r()));
  return performance.now() - t0;`;

const dir = await makeDataDir();
const temp = join(dir, 'tmp');
mkdirSync(temp);
process.env.TMPDIR = temp;
const d = await launchDesktop(dir);
try {
  const chapters = novelChapters(text, { align: false, joinShortRemainder: false });
  const words = chapters.flatMap((c) => c.scenes).reduce((n, s) => n + s.wordCount, 0);
  await createProject(d, 'Northanger Abbey', join(dir, 'Northanger Abbey'));
  await seedAndReload(d, chapters);
  const opening = await d.run(`${PAGE_HELPERS}
    const t0 = performance.now();
    button('Print Formatting').click();
    const img = await wait(() => document.querySelector('img[alt="Sample page 1"]'), 'the first sample', 30000);
    await img.decode();
    return performance.now() - t0;`);
  console.log(`print-panel: ${words.toLocaleString('en-GB')} words, ${chapters.length} chapters; first sample ${ms(opening)} after opening the view`);

  if (!memoryOnly) {
  const samples = [];
  for (let i = 0; i < runs + 1; i++) samples.push(await d.run(TIME_SAMPLE, 'Trim size', ['5.5x8.5', '6x9'][i % 2]));
  samples.shift();
  console.log(`  live sample, change to new page on screen: median ${ms(median(samples))}, worst ${ms(Math.max(...samples))} (${runs} runs; 120 ms of it is the wait)`);

  // The same kind of work through the bridge alone, for comparison: chapter 1 as a manuscript, typeset and
  // its page files read back, with no panel, compile or wait around it.
  const first = chapters[0];
  const chapterDoc = {
    title: 'Northanger Abbey',
    author: '',
    blocks: [
      { type: 'chapterBreak', id: 'c1', heading: 'Chapter 1', subheading: '' },
      ...first.scenes.flatMap((sc, i) => [
        ...(i ? [{ type: 'sceneBreak', text: '#' }] : []),
        ...JSON.parse(sc.content).content.map((p) => ({ type: 'paragraph', runs: [{ text: p.content[0].text }] })),
      ]),
    ],
    wordCount: words,
    sceneCount: 1,
    chapterCount: 1,
  };
  const raw = [];
  for (let i = 0; i < runs + 1; i++) {
    raw.push(
      await d.run(
        `const T = window.__TESSALIND__;
        const [doc, temp] = args;
        const t0 = performance.now();
        const dir = temp + '/bench-' + Math.random().toString(16).slice(2);
        await T.invoke('plugin:fs|mkdir', { path: dir, recursive: true });
        const resources = await T.invoke('plugin:path|resolve_directory', { directory: 'Resource', path: 'resources/print' });
        const channel = new T.Channel(() => {});
        const [count, names] = await T.invoke('typeset_preview', { document: JSON.stringify(doc), printStyle: '{"chaptersRecto":false}', resources,
          bundle: null, ppi: 96, wanted: [], dir, onPage: channel });
        channel.close();
        const t1 = performance.now();
        await Promise.all(names.map((n) => T.invoke('plugin:fs|read_file', { path: dir + '/' + n })));
        const t2 = performance.now();
        await T.invoke('plugin:fs|remove', { path: dir, recursive: true });
        return { typeset: t1 - t0, read: t2 - t1, pages: count };`,
        chapterDoc,
        temp,
      ),
    );
  }
  raw.shift();
  console.log(`  the same sample's work through the bridge alone (${raw[0].pages} pages): typeset ${ms(median(raw.map((r) => r.typeset)))}, pages read ${ms(median(raw.map((r) => r.read)))} (median)`);

  // The longest gap between frames with nothing running, for comparison: on a loaded machine the page's
  // frames are late without any work of its own.
  const idleGap = await d.run(`let on = true, worst = 0, last = performance.now();
    const tick = () => { const now = performance.now(); worst = Math.max(worst, now - last); last = now; if (on) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    await new Promise((r) => setTimeout(r, 3000));
    on = false;
    return worst;`);
  console.log(`  longest gap between frames over 3 s with nothing running: ${ms(idleGap)}`);

  const fullRuns = [];
  for (let i = 0; i < 3; i++) {
    fullRuns.push(
      await d.run(`${PAGE_HELPERS}
        let on = true, worst = 0, last = performance.now();
        const tick = () => { const now = performance.now(); worst = Math.max(worst, now - last); last = now; if (on) requestAnimationFrame(tick); };
        requestAnimationFrame(tick);
        const t0 = performance.now();
        button('Full book').click();
        const first = await wait(() => document.querySelector('img[alt="Page 1"]'), 'page 1', 60000);
        await first.decode();
        const t1 = performance.now();
        await wait(() => button('Spreads'), 'every page', 60000);
        const t2 = performance.now();
        // The pages in view decoded (those further off wait until they come near, in either version).
        const box = document.querySelector('.print-scroll').getBoundingClientRect();
        const inView = [...document.querySelectorAll('.print-full-page img')].filter((i) => { const r = i.getBoundingClientRect(); return r.bottom > box.top && r.top < box.bottom; });
        await Promise.all(inView.map((i) => i.decode()));
        const t3 = performance.now();
        await new Promise((r) => setTimeout(r, 500));
        on = false;
        const count = Number(/· (\\d+) pages ·/.exec(document.querySelector('[data-testid="print-header-line"]').textContent)?.[1] ?? 0);
        return { first: t1 - t0, returned: t2 - t0, all: t3 - t0, block: worst, pages: count, inDocument: document.querySelectorAll('.print-full-page').length };`),
    );
  }
  const f = fullRuns.at(-1);
  console.log(
    `  full book of ${f.pages} pages (${f.inDocument} in the document): page 1 on screen ${ms(median(fullRuns.map((r) => r.first)))}, the call's end ${ms(median(fullRuns.map((r) => r.returned)))}, ` +
      `the pages in view decoded ${ms(median(fullRuns.map((r) => r.all)))}; longest gap between frames ${ms(median(fullRuns.map((r) => r.block)))} median, ${ms(Math.max(...fullRuns.map((r) => r.block)))} worst (${fullRuns.length} runs)`,
  );

  }

  // Memory over 5 Full book opens, each looked at in Spreads (a few spreads on) and closed; then the
  // sample comes back (a new setting drops the full book) and the program settles.
  await d.run(TIME_SAMPLE, 'Trim size', '5.5x8.5');
  await new Promise((r) => setTimeout(r, 2000));
  // Page images are PNG object addresses: count those made and not yet released.
  await d.run(`if (!window.__livePages) {
      window.__livePages = new Set();
      const create = URL.createObjectURL.bind(URL), revoke = URL.revokeObjectURL.bind(URL);
      URL.createObjectURL = (blob) => { const url = create(blob); if (blob?.type === 'image/png') window.__livePages.add(url); return url; };
      URL.revokeObjectURL = (url) => { window.__livePages.delete(url); revoke(url); };
    }`);
  const held = () => d.run(`return window.__livePages.size + ' page images held, ' + document.images.length + ' images in the document'`);
  const memBefore = programMemory(d.driver.pid);
  const heldBefore = await held();
  // After each open, with the spreads closed and the program left 2 s to settle.
  const memAt = [];
  for (let i = 0; i < 10; i++) {
    await d.run(`${PAGE_HELPERS}
      button('Full book').click();
      (await wait(() => button('Spreads'), 'the full book', 60000)).click();
      await wait(() => document.querySelector('[data-testid="spread-viewer"]'), 'the spreads');
      for (let k = 0; k < 4; k++) {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' }));
        await new Promise((r) => setTimeout(r, 100));
      }
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
      await wait(() => !document.querySelector('[data-testid="spread-viewer"]'), 'the spreads to close');`);
    await new Promise((r) => setTimeout(r, 2000));
    memAt.push(programMemory(d.driver.pid));
  }
  const memOpen = memAt.at(-1);
  await d.run(TIME_SAMPLE, 'Trim size', '6x9');
  await new Promise((r) => setTimeout(r, 3000));
  const memAfter = programMemory(d.driver.pid);
  const kept = readdirSync(temp).filter((n) => n.startsWith('tessalind-print-')).length;
  console.log(
    `  Full book opens with Spreads: memory ${mb(memBefore)} before (${heldBefore}), ${mb(memAt[0])} after 1, ${mb(memAt[4])} after 5, ${mb(memOpen)} after 10 with the last still listed, ` +
      `${mb(memAfter)} once the sample is back (${await held()}); ${kept} job folders left`,
  );
  console.log(`  memory after each open: ${memAt.map((m) => m.total.toFixed(0)).join(', ')} MB`);
  console.log(`  machine load while measuring: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${availableParallelism()} cores`);

  if (!memoryOnly) {
  // Back to the sample, then 100 changes 15 ms apart.
  await d.run(TIME_SAMPLE, 'Trim size', '5x8');
  await new Promise((r) => setTimeout(r, 1500));
  const before = programMemory(d.driver.pid);
  const burst = await d.run(`${PAGE_HELPERS}
    const select = [...document.querySelectorAll('[data-testid="print-setup"] label')].find((l) => l.textContent.startsWith('Trim size')).querySelector('select');
    let landed = 0;
    const seen = new Set([document.querySelector('img[alt="Sample page 1"]')?.src]);
    const watch = new MutationObserver(() => {
      const src = document.querySelector('img[alt="Sample page 1"]')?.src;
      if (src && !seen.has(src)) { seen.add(src); landed++; }
    });
    watch.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });
    for (let i = 0; i < 100; i++) {
      select.value = ['5.25x8', '5.5x8.5', '6x9', '5x8'][i % 4];
      select.dispatchEvent(new Event('change', { bubbles: true }));
      await new Promise((r) => setTimeout(r, 15));
    }
    // One last, different size: only its sample should be shown.
    select.value = '6x9';
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await new Promise((r) => setTimeout(r, 3000));
    watch.disconnect();
    return { landed };`);
  await new Promise((r) => setTimeout(r, 1500));
  const after = programMemory(d.driver.pid);
  const left = readdirSync(temp).filter((n) => n.startsWith('tessalind-print-')).length;
  console.log(`  100 changes 15 ms apart: ${burst.landed} sample(s) shown; memory ${mb(before)} before, ${mb(after)} after; ${left} job folders left`);
  }
} finally {
  await d.quit();
  await removeDataDir(dir);
}
