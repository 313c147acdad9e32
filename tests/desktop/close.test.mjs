import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { exitStatus, launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';

// WebKit ends an automated page whose web process stops answering or goes away, and a script the driver is
// still waiting for then fails with "Could not parse script result". So the window goes or the page hangs
// only on a signal the test gives once the driver has the answer of its last script: a file that the page
// polls for through the host.
// The interface has a close guard of its own that closes a window with nothing unsaved, as soon as it has
// started. These tests are about the host's guard, so they run on a page of the program's origin without
// the interface: its only listeners are the test's.
async function barePage(d) {
  await d.call('POST', '/url', { url: 'tessalind://localhost/close-guard-test' });
  assert.equal(await d.run('return typeof window.__TESSALIND__ + " " + !!document.getElementById("root")'), 'object false');
}

function onSignal(d, signal, action) {
  return d.run(`
    const T = window.__TESSALIND__;
    const poll = setInterval(async () => {
      if (!(await T.invoke('plugin:fs|exists', { path: args[0] }))) return;
      clearInterval(poll);
      ${action}
    }, 20);`, signal);
}

// Each test runs its own program, recording how it ends, on the bare page; `signal` is the file it polls for.
function closeTest(name, body) {
  test(name, async () => {
    const dir = await makeDataDir();
    const d = await launchDesktop(dir, { recordExit: true });
    try {
      await barePage(d);
      await body(d, dir, join(dir, 'go'));
    } finally {
      await d.quit();
      await removeDataDir(dir);
    }
  });
}

closeTest('a close request reaches the page, which destroys the window, and the program exits 0', async (d, dir, signal) => {
  await d.run(`
    await window.__TESSALIND__.listen('tessalind://close-requested', () => {
      localStorage.setItem('close-seen', 'yes');
      window.__TESSALIND__.invoke('plugin:window|destroy');
    });`);
  await onSignal(d, signal, `T.invoke('test_request_close', { delayMs: 0 });`);
  writeFileSync(signal, '');
  assert.equal(await exitStatus(dir), 0);
});

closeTest('a page that keeps the window open keeps it, but a hung page cannot block the close', async (d, dir, signal) => {
  const kept = await d.run(`
    let asked = 0;
    await window.__TESSALIND__.listen('tessalind://close-requested', () => { asked++; });
    await window.__TESSALIND__.invoke('test_request_close', { delayMs: 0 });
    while (asked === 0) await new Promise((r) => setTimeout(r, 10));
    return asked;`);
  assert.equal(kept, 1);
  assert.equal(existsSync(join(dir, 'exit-status')), false);
  // The next close request hangs the page inside its listener; the host stops waiting for it.
  await d.run(`await window.__TESSALIND__.listen('tessalind://close-requested', () => { for (;;) {} });`);
  await onSignal(d, signal, `T.invoke('test_request_close', { delayMs: 0 });`);
  writeFileSync(signal, '');
  assert.equal(await exitStatus(dir), 0);
});

closeTest('closing while a long preview streams its pages ends the program cleanly', async (d, dir, signal) => {
  const book = resolve(import.meta.dirname, '../../typeset/tests/data/model');
  const manuscript = JSON.parse(readFileSync(join(book, 'manuscript.json'), 'utf8'));
  // The model book many times over: a job that runs far longer than the close takes.
  const long = { ...manuscript, blocks: Array.from({ length: 1500 }, () => manuscript.blocks).flat() };
  await d.run(`
    const T = window.__TESSALIND__;
    const resources = await T.invoke('plugin:path|resolve_directory', { directory: 'Resource', path: 'resources/print' });
    window.__pages = 0;
    const onPage = new T.Channel(() => { window.__pages++; });
    window.__job = T.invoke('typeset_preview', { document: args[0], printStyle: args[1], resources, ppi: 12,
      wanted: [], dir: args[2], onPage }).then(() => 'finished', (e) => 'failed: ' + e);`,
  JSON.stringify(long), readFileSync(join(book, 'style.json'), 'utf8'), dir);
  // The window closes while every finished page still sends its message through it.
  await d.waitFor(() => d.run('return window.__pages >= 3'), 'the first pages', 60000);
  assert.equal(await d.run('return await Promise.race([window.__job, "running"])'), 'running');
  await onSignal(d, signal, `T.invoke('test_request_close', { delayMs: 0 });`);
  writeFileSync(signal, '');
  assert.equal(await exitStatus(dir), 0);
});
