import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';

async function exitStatus(dir, timeoutMs = 20000) {
  const file = join(dir, 'exit-status');
  const end = Date.now() + timeoutMs;
  while (!existsSync(file) || readFileSync(file, 'utf8').trim() === '') {
    if (Date.now() > end) throw new Error('the program did not end');
    await new Promise((r) => setTimeout(r, 50));
  }
  return Number(readFileSync(file, 'utf8').trim());
}

test('a close request reaches the page, which destroys the window, and the program exits 0', async () => {
  const dir = await makeDataDir();
  const d = await launchDesktop(dir, { recordExit: true });
  try {
    await d.run(`
      await window.__TESSALIND__.listen('tessalind://close-requested', () => {
        localStorage.setItem('close-seen', 'yes');
        window.__TESSALIND__.invoke('plugin:window|destroy');
      });
      // Late enough for this script's answer to reach the test before the window goes.
      await window.__TESSALIND__.invoke('test_request_close', { delayMs: 300 });`);
    assert.equal(await exitStatus(dir), 0);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});

test('a page that keeps the window open keeps it, but a hung page cannot block the close', async () => {
  const dir = await makeDataDir();
  const d = await launchDesktop(dir, { recordExit: true });
  try {
    const kept = await d.run(`
      let asked = 0;
      await window.__TESSALIND__.listen('tessalind://close-requested', () => { asked++; });
      await window.__TESSALIND__.invoke('test_request_close', { delayMs: 0 });
      await new Promise((r) => setTimeout(r, 300));
      return asked;`);
    assert.equal(kept, 1);
    assert.equal(existsSync(join(dir, 'exit-status')), false);
    // Hang the page, then ask again: the host stops waiting for it.
    await d.run(`
      await window.__TESSALIND__.invoke('test_request_close', { delayMs: 300 });
      setTimeout(() => { for (;;) {} }, 100);`);
    assert.equal(await exitStatus(dir), 0);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
