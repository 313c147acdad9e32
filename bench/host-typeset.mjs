// The typesetting commands seen from the page: time from the page's call of typeset_preview to the first
// page message and to the reply, for the 90,000-word benchmark novel, next to the engine's own time for the
// same work (typeset-tool render-preview, timed to its first page line and to its end).
// Usage: node bench/host-typeset.mjs [RUNS]   (needs an X display; bench/host-typeset.sh gives it one)
import { spawn } from 'node:child_process';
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
const runs = Number(process.argv[2] ?? 3);
const PPI = 96;
const PAGES = [1, 2, 3, 4, 5, 6, 7, 8];

function tool(dir) {
  return new Promise((res, rej) => {
    const t0 = performance.now();
    let first = 0;
    const p = spawn(join(build, 'typeset', 'typeset-tool'), ['render-preview', '--document', novel, '--style', style,
      '--resources', resources, '--ppi', String(PPI), '--pages', PAGES.join(','), '--dir', dir]);
    p.stdout.on('data', () => (first ||= performance.now() - t0));
    p.on('exit', (code) => (code === 0 ? res({ first, total: performance.now() - t0 }) : rej(new Error(`tool ${code}`))));
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const dataDir = await makeDataDir();
const d = await launchDesktop(dataDir);
try {
  const document = readFileSync(novel, 'utf8');
  const printStyle = readFileSync(style, 'utf8');
  const host = [];
  const engine = [];
  const carry = [];
  for (let i = 0; i <= runs; i++) {
    const a = mkdtempSync(join(tmpdir(), 'host-typeset-'));
    const b = mkdtempSync(join(tmpdir(), 'host-typeset-'));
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
    const e = await tool(b);
    rmSync(a, { recursive: true, force: true });
    rmSync(b, { recursive: true, force: true });
    if (i === 0) {
      console.log(`novel: ${h.count} pages; preview of pages ${PAGES[0]}-${PAGES.at(-1)} at ${PPI} ppi; ${runs} runs after one warm-up`);
      continue;
    }
    host.push(h);
    engine.push(e);
    carry.push(c);
  }
  const hf = median(host.map((x) => x.first));
  const ht = median(host.map((x) => x.total));
  const ef = median(engine.map((x) => x.first));
  const et = median(engine.map((x) => x.total));
  console.log(`page call -> first page message: ${fmt(hf)}   engine (typeset-tool) to first page: ${fmt(ef)}   host adds ${fmt(hf - ef)}`);
  console.log(`page call -> reply:              ${fmt(ht)}   engine (typeset-tool) to the end:    ${fmt(et)}   host adds ${fmt(ht - et)}`);
  console.log(`the same call refused before any engine work (the host's carrying of ${(document.length / 1e3).toFixed(0)} kB both ways): ${fmt(median(carry))}`);
  console.log('(typeset-tool is a fresh process each run: it also pays for starting and for growing its heap from nothing)');
} finally {
  await d.quit();
  await removeDataDir(dataDir);
}
