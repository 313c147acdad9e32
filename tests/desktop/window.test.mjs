import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostBinary, launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';

const stateFile = (dir) => join(dir, 'config', 'com.kelvarin.tessalind', '.window-state.json');
const logFile = (dir) => join(dir, 'data', 'com.kelvarin.tessalind', 'logs', 'Tessalind.log');

const CENTRED = { x: 160, y: 90, width: 1280, height: 820 };  // on the 1600 x 1000 Xvfb screen

test('the window shows the interface from its own scheme; storage and the window state survive a restart', async () => {
  const dir = await makeDataDir();
  try {
    let d = await launchDesktop(dir);
    try {
      assert.equal(await d.url(), 'tessalind://localhost/index.html');
      assert.equal(await d.title(), 'Tessalind');
      const page = await d.run(`
        const ok = await fetch('/assets/style.css').then((r) => [r.status, r.headers.get('content-type')]);
        const missing = await fetch('/no/such/file.js').then((r) => r.status);
        const root = await fetch('/').then((r) => r.text());
        const bridgeByGet = await fetch('/.bridge/invoke?call=' + encodeURIComponent('{"cmd":"plugin:app|name"}'))
          .then((r) => r.status);
        return { origin: location.origin, protocol: location.protocol, ok, missing, bridgeByGet,
                 sameStart: root.includes('id="splash"'), secure: window.isSecureContext,
                 uuid: typeof crypto.randomUUID(), desktop: window.__TESSALIND__?.desktop };`);
      assert.deepEqual(page, {
        origin: 'tessalind://localhost', protocol: 'tessalind:', ok: [200, 'text/css; charset=utf-8'], missing: 404,
        bridgeByGet: 403, sameStart: true, secure: true, uuid: 'string', desktop: true,
      });
      await d.run(`
        localStorage.setItem('novel-app:probe', 'kept');
        await new Promise((resolve, reject) => {
          const open = indexedDB.open('probe-db', 1);
          open.onupgradeneeded = () => open.result.createObjectStore('rows');
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const tx = open.result.transaction('rows', 'readwrite');
            tx.objectStore('rows').put('a row', 'k');
            tx.oncomplete = () => { open.result.close(); resolve(); };
            tx.onerror = () => reject(tx.error);
          };
        });`);
      // The served sprite of link icons.
      const sprite = await d.run(`const r = await fetch('/icons.svg');
        return [r.status, r.headers.get('content-type'), (await r.text()).match(/<symbol /g).length];`);
      assert.deepEqual(sprite, [200, 'image/svg+xml', 6]);
      // The window carries the program's icon, as the title bar, the task bar and the switcher read it.
      const x = (cmd, args) => execFileSync(cmd, args, { env: { ...process.env, DISPLAY: d.display } }).toString();
      const icons = x('xdotool', ['search', '--name', '^Tessalind$']).trim().split('\n').map((id) => x('xprop', ['-id', id, '_NET_WM_ICON']));
      assert.ok(icons.some((p) => /^_NET_WM_ICON\(CARDINAL\) = \s*Icon \(32 x 32\):/.test(p)), icons.join('\n'));
      // No state yet: the configured size, centred.
      assert.deepEqual(await d.windowRect(), CENTRED);
      await d.setWindowRect({ x: 40, y: 30, width: 1000, height: 700 });
      await d.waitFor(async () => {
        const r = await d.windowRect();
        return r.x === 40 && r.y === 30 && r.width === 1000 && r.height === 700;
      }, 'the window to move');
    } finally {
      await d.quit();
    }
    assert.ok(existsSync(logFile(dir)), 'the log file is created at start');
    const saved = JSON.parse(readFileSync(stateFile(dir), 'utf8')).main;
    assert.deepEqual(saved, { width: 1000, height: 700, x: 40, y: 30, maximized: false, visible: true,
      decorated: true, fullscreen: false });

    d = await launchDesktop(dir);
    try {
      const kept = await d.run(`
        const row = await new Promise((resolve, reject) => {
          const open = indexedDB.open('probe-db', 1);
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const get = open.result.transaction('rows').objectStore('rows').get('k');
            get.onsuccess = () => resolve(get.result);
            get.onerror = () => reject(get.error);
          };
        });
        return [localStorage.getItem('novel-app:probe'), row];`);
      assert.deepEqual(kept, ['kept', 'a row']);
      assert.deepEqual(await d.windowRect(), { x: 40, y: 30, width: 1000, height: 700 });
      // The window cannot be made smaller than 900 x 600.
      await d.setWindowRect({ width: 500, height: 300 });
      const r = await d.windowRect();
      assert.ok(r.width >= 900 && r.height >= 600, JSON.stringify(r));
    } finally {
      await d.quit();
    }

    rmSync(stateFile(dir));
    d = await launchDesktop(dir);
    try {
      assert.deepEqual(await d.windowRect(), CENTRED);
    } finally {
      await d.quit();
    }
  } finally {
    await removeDataDir(dir);
  }
});

test('a log folder that cannot be created ends the start with the setup message', async () => {
  const dir = await makeDataDir();
  try {
    const appData = join(dir, 'data', 'com.kelvarin.tessalind');
    mkdirSync(appData, { recursive: true });
    writeFileSync(join(appData, 'logs'), 'a file where the log folder belongs');
    const run = spawnSync(hostBinary(), ['--automation', `--data-dir=${dir}`], { encoding: 'utf8', timeout: 30000 });
    assert.equal(run.status, 1);
    assert.match(run.stderr, /^Failed to setup app: error encountered during setup hook: could not create the log folder /m);
  } finally {
    await removeDataDir(dir);
  }
});
