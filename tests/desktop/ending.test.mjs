// What the program leaves when it ends, and a page whose process dies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { waitUntil } from '../lib/wait.mjs';

const BOOK = resolve(import.meta.dirname, '../../typeset/tests/data/model');
const APP = 'com.kelvarin.tessalind';

async function exitStatus(dir, timeoutMs = 20000) {
  const file = join(dir, 'exit-status');
  const end = Date.now() + timeoutMs;
  while (!existsSync(file) || readFileSync(file, 'utf8').trim() === '') {
    if (Date.now() > end) throw new Error('the program did not end');
    await new Promise((r) => setTimeout(r, 50));
  }
  return Number(readFileSync(file, 'utf8').trim());
}

// A launch whose temporary folder is the test's own, so job folders of other programs never count.
async function launchWithTemp(dir, temp, options) {
  const saved = process.env.TMPDIR;
  process.env.TMPDIR = temp;
  try {
    return await launchDesktop(dir, options);
  } finally {
    if (saved === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = saved;
  }
}

const jobsIn = (temp) => readdirSync(temp).filter((n) => n.startsWith('tessalind-print-') || n.startsWith('.tessalind-'));

test('job folders go when the program ends, also during a long preview; stale ones go at the next start', async () => {
  const dir = await makeDataDir();
  const temp = join(dir, 'tmp');
  const outside = join(dir, 'outside');
  mkdirSync(temp);
  mkdirSync(outside);
  writeFileSync(join(outside, 'private.png'), 'private');
  // Left by an instance that was killed: marked by a lock nobody holds, and one from before folders were marked.
  const dead = join(temp, 'tessalind-print-1-1-dead');
  mkdirSync(join(dead, 'images'), { recursive: true });
  writeFileSync(join(dead, 'page-0001.png'), 'png');
  writeFileSync(join(dead, '.tessalind-owner'), '.tessalind-instance-1-0.lock');
  symlinkSync(outside, join(dead, 'images', 'escape'));
  const old = join(temp, 'tessalind-print-2-1-old');
  mkdirSync(old);
  utimesSync(old, new Date(2020, 0, 1), new Date(2020, 0, 1));
  symlinkSync(outside, join(temp, 'tessalind-print-3-1-link'));
  try {
    const d = await launchWithTemp(dir, temp, { recordExit: true });
    try {
      await d.waitFor(async () => !existsSync(dead) && !existsSync(old), 'the stale job folders to go');
      assert.ok(existsSync(join(outside, 'private.png')), 'nothing a link points at is touched');

      // Folders made as the print view makes them; the last one is in the middle of a long preview when the
      // window closes.
      const document = JSON.parse(readFileSync(join(BOOK, 'manuscript.json'), 'utf8'));
      document.blocks = Array.from({ length: 40 }, () => document.blocks).flat();
      const started = await d.run(`
        const [temp, document, printStyle] = args;
        const T = window.__TESSALIND__;
        const resources = await T.invoke('plugin:path|resolve_directory', { directory: 'Resource', path: 'resources/print' });
        const folders = [];
        for (let i = 0; i < 3; i++) {
          const dir = temp + '/tessalind-print-' + Date.now() + '-' + i + '-test';
          await T.invoke('plugin:fs|mkdir', { path: dir });
          await T.invoke('plugin:fs|write_file', { path: dir + '/page-0001.png', data: new Uint8Array([1, 2, 3]) });
          folders.push(dir);
        }
        let pages = 0;
        const channel = new T.Channel(() => { pages++; });
        window.__full = T.invoke('typeset_preview', { document, printStyle, resources, ppi: 300, wanted: [],
          dir: folders[2], onPage: channel });
        while (pages < 2) await new Promise((r) => setTimeout(r, 20));
        return folders.length;`, temp, JSON.stringify(document), readFileSync(join(BOOK, 'style.json'), 'utf8'));
      assert.equal(started, 3);
      assert.ok(jobsIn(temp).filter((n) => n.startsWith('tessalind-print-') && !n.includes('link')).length === 3);
      await d.run(`setTimeout(() => window.__TESSALIND__.invoke('plugin:window|destroy'), 50);`);
      assert.equal(await exitStatus(dir), 0);
    } finally {
      await d.quit();
    }
    assert.deepEqual(jobsIn(temp), ['tessalind-print-3-1-link'], 'only the link, which is never followed, is left');
    assert.ok(existsSync(join(outside, 'private.png')));
  } finally {
    await removeDataDir(dir);
  }
});

/** The processor time a process has used, in clock ticks (0 once it is gone). */
function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

function childProcesses(pid) {
  const out = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const comm = stat.slice(stat.indexOf('(') + 1, close);
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      if (ppid === pid) out.push({ pid: Number(name), comm });
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

// WebKit ends the driver's session with the page's process, so what follows is read from the program's log,
// its processes and its windows.
test('a page whose process dies is reloaded, and the host says so', async () => {
  const dir = await makeDataDir();
  const d = await launchDesktop(dir);
  try {
    const host = await d.invoke('test_process_id');
    const webProcess = () => childProcesses(host).find((p) => p.comm.startsWith('WebKitWebProces'));
    const web = webProcess();
    assert.ok(web, JSON.stringify(childProcesses(host)));
    process.kill(web.pid, 'SIGKILL');
    const logFile = join(dir, 'data', APP, 'logs', 'Tessalind.log');
    const log = await d.waitFor(async () => {
      const text = readFileSync(logFile, 'utf8');
      return text.includes('the interface was reloaded') ? text : undefined;
    }, 'the reloaded interface', 30000);
    assert.match(log, /\[host\]\[WARN\] the page's process ended: it crashed; reloading it\n.*\[host\]\[INFO\] the interface was reloaded/);
    assert.ok(webProcess() && webProcess().pid !== web.pid, 'a new page process runs the interface');
    const notice = await d.waitFor(async () => {
      try {
        return execFileSync('xdotool', ['search', '--name', 'The window was reloaded'],
          { env: { ...process.env, DISPLAY: d.display } }).toString().trim();
      } catch {
        return undefined;
      }
    }, 'the notice that the window was reloaded');
    assert.ok(notice);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});

// A page process busy in a script (or a long parse) does not notice its program going; the program ends it.
test('no page process outlives the program, also one busy when the program ends', async () => {
  const dir = await makeDataDir();
  const d = await launchDesktop(dir);
  let left = [];
  try {
    const host = await d.invoke('test_process_id');
    const pages = childProcesses(host).filter((p) => p.comm.startsWith('WebKitWebProces'));
    assert.ok(pages.length, JSON.stringify(childProcesses(host)));
    // Busy for good once its processes have spent a tenth of a second of processor time more than now.
    const busySince = pages.reduce((n, p) => n + cpuTicks(p.pid), 0);
    await d.run('setTimeout(() => { for (;;); }, 100); return 1;');
    await waitUntil(() => pages.reduce((n, p) => n + cpuTicks(p.pid), 0) - busySince >= 10, 'the page to be busy', 30000, 20);
    process.kill(host, 'SIGTERM');
    const running = (pid) => {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
        return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
      } catch {
        return false;
      }
    };
    await waitUntil(() => !running(host), 'the program to end', 30000, 50);
    // The program ended them before it went; a killed process may take a moment to be gone. (Left alone, a
    // busy one would live on until a watchdog of its own, if any, ends it.)
    await waitUntil(() => pages.every((p) => !running(p.pid)), 'the page processes to end', 2000, 50).catch(() => {});
    left = pages.filter((p) => running(p.pid));
    assert.deepEqual(left, [], 'page processes left running after the program ended');
  } finally {
    for (const p of left) process.kill(p.pid, 'SIGKILL');
    await d.quit();
    await removeDataDir(dir);
  }
});
