// The typesetting commands seen from the page: time from the page's call of typeset_preview to the first
// page message and to the reply, for the 90,000-word benchmark novel, next to the engine's own time for the
// same work: typeset-tool render-preview making the same preview again and again in one process, so both
// sides are timed warm and the difference is what the host adds.
// Usage: node bench/host-typeset.mjs [RUNS]   (needs an X display; bench/host-typeset.sh gives it one)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../tests/lib/desktop.mjs';

const here = import.meta.dirname;
const build = process.env.TS_BUILD ?? resolve(here, '../build');
process.env.TESSALIND_BUILD = build;
const resources = join(build, 'resources', 'print');
const novel = join(here, 'out', 'novel.json');
const style = join(here, 'out', 'style.json');
const runs = Number(process.argv[2] ?? 7);
const PPI = 96;
const PAGES = [1, 2, 3, 4, 5, 6, 7, 8];

// The engine's own runs, each timed inside the tool to its first page and to its end; the first runs of a
// fresh process are slower (cold caches, a heap still growing) and are left out, as the host's are. One warm run is taken right
// after each host call, so both are timed while the machine is in the same state.
const ENGINE_WARM_UP = 3;
function engineRuns(dir, count) {
  const run = spawnSync(join(build, 'typeset', 'typeset-tool'), ['render-preview', '--document', novel, '--style',
    style, '--resources', resources, '--ppi', String(PPI), '--pages', PAGES.join(','), '--dir', dir, '--repeat',
    String(count + ENGINE_WARM_UP)], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`typeset-tool ended with ${run.status}: ${run.stderr}`);
  const out = run.stderr;
  return [...out.matchAll(/first page ([\d.]+) ms, end ([\d.]+) ms/g)].slice(ENGINE_WARM_UP)
    .map((m) => ({ first: Number(m[1]), total: Number(m[2]) }));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const dataDir = await makeDataDir();
const d = await launchDesktop(dataDir);
try {
  const document = readFileSync(novel, 'utf8');
  const printStyle = readFileSync(style, 'utf8');
  const host = [];
  const carry = [];
  const engine = [];
  for (let i = 0; i <= runs; i++) {
    const a = mkdtempSync(join(tmpdir(), 'host-typeset-'));
    // The texts are set in the page first, so the timing starts at the call as the interface makes it.
    await d.run('window.__bench = args[0];', { document, printStyle, resources, bundle: null, ppi: PPI, wanted: PAGES, dir: a });
    const h = await d.run(`
      const T = window.__TESSALIND__;
      let first = 0;
      const t0 = performance.now();
      const ch = new T.Channel(() => { first ||= performance.now() - t0; });
      const reply = await T.invoke('typeset_preview', { ...window.__bench, onPage: ch });
      const total = performance.now() - t0;
      ch.close();
      return { first, total, count: reply[0] };`);
    // The host's own share: the same call with the novel's texts, refused at `ppi` once everything before
    // it was carried to the host and read, so no engine work is done.
    const c = await d.run(`
      const t0 = performance.now();
      await window.__TESSALIND__.invoke('typeset_preview', { ...window.__bench, ppi: 0, onPage: null }).catch(() => {});
      return performance.now() - t0;`);
    const e = engineRuns(a, 1)[0];
    rmSync(a, { recursive: true, force: true });
    if (i === 0) {
      console.log(`novel: ${h.count} pages; preview of pages ${PAGES[0]}-${PAGES.at(-1)} at ${PPI} ppi; ${runs} runs after one warm-up`);
      continue;
    }
    host.push(h);
    carry.push(c);
    engine.push(e);
  }
  const hf = median(host.map((x) => x.first));
  const ht = median(host.map((x) => x.total));
  const ef = median(engine.map((x) => x.first));
  const et = median(engine.map((x) => x.total));
  // What the host adds is the median of the paired differences: each pair was timed back to back.
  const addsFirst = median(host.map((x, i) => x.first - engine[i].first));
  const addsTotal = median(host.map((x, i) => x.total - engine[i].total));
  console.log(`page call -> first page message: ${fmt(hf)}   engine alone to first page: ${fmt(ef)}   host adds ${fmt(addsFirst)}`);
  console.log(`page call -> reply:              ${fmt(ht)}   engine alone to the end:    ${fmt(et)}   host adds ${fmt(addsTotal)}`);
  console.log(`the same call refused before any engine work (the host's carrying of ${(document.length / 1e3).toFixed(0)} kB both ways): ${fmt(median(carry))}`);
} finally {
  await d.quit();
  await removeDataDir(dataDir);
}
