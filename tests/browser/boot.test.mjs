import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { openAbout } from '../lib/app.mjs';

const app = useServedInterface();

// Notes when the splash starts fading and when it is gone, on the page's own clock.
const watchSplash = () => {
  window.__splash = {};
  new MutationObserver(() => {
    const el = document.getElementById('splash');
    if (el?.classList.contains('done') && window.__splash.fadeAt === undefined) window.__splash.fadeAt = performance.now();
    // Gone only once it was there: the parser can pause between the root and the splash below it.
    if (el) window.__splash.seen = true;
    if (!el && window.__splash.seen && window.__splash.goneAt === undefined) window.__splash.goneAt = performance.now();
  }).observe(document, { subtree: true, childList: true, attributes: true });
};

describe('boot in a plain browser', () => {
  test('the splash stays at least 500 ms, fades, and leaves the start screen over a version 7 database', async () => {
    const page = await app.browser.context.newPage();
    try {
      await page.addInitScript(watchSplash);
      const timings = [];
      page.on('console', (m) => m.text().startsWith('Tessalind start-up') && timings.push(m.text()));
      await page.goto(app.server.url);
      assert.equal(await page.title(), 'Tessalind');
      await page.getByTestId('start-screen').waitFor();
      await page.waitForFunction(() => window.__splash.goneAt !== undefined);
      const { fadeAt, goneAt } = await page.evaluate(() => window.__splash);
      assert.ok(fadeAt >= 500, `fade began at ${fadeAt} ms`);
      assert.ok(goneAt - fadeAt >= 200, `removed ${goneAt - fadeAt} ms after the fade began`);
      assert.match(timings[0] ?? '', /^Tessalind start-up: document parsed at \d+ ms, ready at \d+ ms \(both measured/);

      const db = await page.evaluate(
        () =>
          new Promise((resolve, reject) => {
            const req = indexedDB.open('novel-app');
            req.onsuccess = () => {
              const d = req.result;
              resolve({ version: d.version, stores: [...d.objectStoreNames].sort() });
              d.close();
            };
            req.onerror = () => reject(req.error);
          }),
      );
      // Dexie keeps schema version 7 as the native version 70.
      assert.equal(db.version, 70);
      assert.deepEqual(db.stores, ['chapters', 'entities', 'events', 'images', 'matter', 'notes', 'parts', 'projects', 'scenes', 'snapshots']);
    } finally {
      await page.close();
    }
  });

  test('the About dialog lists the licences of the shipped libraries', async () => {
    const page = await app.browser.context.newPage();
    try {
      await page.goto(app.server.url);
      const dialog = await openAbout(page);
      await dialog.getByText('Version 0.9.7').waitFor();
      await dialog.getByRole('button', { name: 'Open source licenses' }).click();
      const licencesDialog = page.getByRole('dialog', { name: 'Licenses' });
      const licences = page.getByTestId('licences');
      const headings = await licences.locator('h3').allTextContents();
      for (const id of ['MIT', 'Apache-2.0', 'ISC', '(MIT AND BSD)']) assert.ok(headings.includes(id), `${id} in ${headings}`);
      // Each licence once, however its packages spell it.
      const lower = headings.map((h) => h.toLowerCase());
      assert.deepEqual(lower.filter((h, i) => lower.indexOf(h) !== i), []);
      // The spelling dictionary is served as files, not bundled, and its licence text is owed in full.
      const dictionary = licences.locator('section', { has: page.getByRole('heading', { name: '(MIT AND BSD)', exact: true }) });
      const dictionaryText = await dictionary.textContent();
      for (const part of ['dictionary-en-gb', 'Copyright 2000-2018 by Kevin Atkinson', 'Copyright (c) J Ross Beresford', 'WordNet 1.6 Copyright 1997']) {
        assert.ok(dictionaryText.includes(part), part);
      }
      const text = await licences.textContent();
      for (const name of ['react', 'dexie', 'zustand', 'lucide-react']) assert.ok(text.includes(name), name);
      // What the program links and embeds natively, from the machine's package records.
      // The libraries the host links through them too: GLib, GIO and GObject, libsoup, gdk-pixbuf, and the hyphenator.
      for (const name of ['harfbuzz', 'freetype2', 'webkit2gtk-4.1', 'hyph_en_US.dic', 'glib-2.0', 'gio-2.0', 'gobject-2.0', 'soup-3.0', 'gdk_pixbuf-2.0', 'libhyphen']) {
        assert.ok(text.includes(name), name);
      }
      // Each text once: two entries never carry one licence text (MIT and Expat are one).
      const bodies = (await licences.locator('.licence-body').allTextContents()).map((b) => b.replace(/\s+/g, ' ').toLowerCase());
      assert.deepEqual(bodies.filter((b, i) => bodies.indexOf(b) !== i), []);
      assert.ok(!headings.includes('Expat'), 'Expat is shown as MIT');
      // A licence is shown under its own name: MIT once (ICU's Unicode licence and HarfBuzz's older wording
      // are their own), and the Lesser GPL of the libraries the host links in its whole text, not a notice.
      assert.deepEqual(headings.filter((h) => /^MIT\b/.test(h)), ['MIT', 'MIT-Modern-Variant']);
      assert.ok(headings.includes('Unicode-DFS-2016'), 'the Unicode licence');
      const lgpl = await licences.locator('section', { has: page.getByRole('heading', { name: 'LGPL-2.1', exact: true }) }).textContent();
      assert.match(lgpl, /GNU LESSER GENERAL PUBLIC LICENSE\s+Version 2\.1, February 1999/);
      assert.match(lgpl, /END OF TERMS AND CONDITIONS/);
      for (const name of ['glib-2.0', 'gtk+-3.0', 'webkit2gtk-4.1', 'soup-3.0', 'pango-1.0', 'atk-1.0']) assert.ok(lgpl.includes(name), `${name} under LGPL-2.1`);
      assert.ok(!bodies.some((b) => /^[^]{0,600}usr\/share\/common-licenses/.test(b) && b.length < 2000), 'a licence told only by a pointer to a system file');
      // Holders are lines naming them, not licence prose about copyright.
      const holders = await licences.locator('.licence-copyright').allTextContents();
      assert.deepEqual(holders.filter((h) => !/^Copyright |^\(c\)|^©/i.test(h) || /^Copyright Copyright/.test(h)), []);
      assert.match(text, /Apache License/);
      await licencesDialog.getByRole('button', { name: 'Back' }).click();
      await dialog.getByRole('button', { name: 'Close' }).last().click();
      assert.equal(await page.getByRole('dialog').count(), 0);
    } finally {
      await page.close();
    }
  });

  test('a drawing failure shows the error screen and takes the splash away', async () => {
    const page = await app.browser.context.newPage();
    try {
      await app.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: app.server.url });
      await page.addInitScript(() => {
        window.__TESSALIND_CRASH_ON_RENDER__ = true;
      });
      const errors = [];
      page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
      await page.goto(app.server.url);
      const screen = page.getByTestId('error-screen');
      await screen.getByText('Tessalind has stopped responding').waitFor();
      assert.equal(await page.getByTestId('error-message').textContent(), 'Error: Forced drawing failure');
      await page.waitForFunction(() => !document.getElementById('splash'), null, { timeout: 5000 });
      await screen.getByText('The details have been written to the log.').waitFor();
      await screen.getByRole('button', { name: 'Copy details' }).click();
      await screen.getByRole('button', { name: 'Copied' }).waitFor();
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.match(copied, /^Error: Forced drawing failure\n\nError: Forced drawing failure\n\s+at /);
      assert.ok(errors.some((e) => e.startsWith('[render] Error: Forced drawing failure')), errors.join('\n'));
      await screen.getByRole('button', { name: 'Save a copy' }).click();
      await screen.getByText('That did not save.', { exact: false }).waitFor();
    } finally {
      await page.close();
    }
  });
});

describe('boot in the desktop program (fake host)', () => {
  test('reports go to the log once each, and the identity and log folder come from the host', async () => {
    const page = await app.browser.context.newPage();
    const fake = await installFakeDesktop(page, { version: '0.9.7-test' });
    try {
      await page.addInitScript(() => {
        window.__TESSALIND_CRASH_ON_RENDER__ = true;
      });
      await page.goto(app.server.url);
      const screen = page.getByTestId('error-screen');
      await screen.getByText(fake.folders.AppLog).waitFor();
      await page.evaluate(() => {
        for (let i = 0; i < 3; i++) setTimeout(() => { throw new TypeError('x is undefined'); });
      });
      const lines = () => fake.logs.map((l) => `${l.level} ${l.message.split('\n')[0]}`);
      await waitUntil(() => lines().includes('error [uncaught] TypeError: x is undefined'), 'the first uncaught report');
      // The repeats are counted as they arrive; the count goes to the log when the page is hidden.
      await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
      await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
      await waitUntil(() => lines().some((l) => l.startsWith('info ')), 'the suppressed-repeats line');
      assert.deepEqual(lines().filter((l) => !l.includes('component stack')), [
        'error [render] Error: Forced drawing failure',
        'error [uncaught] TypeError: x is undefined',
        'info 2 further error reports were suppressed as repeats',
      ]);
    } finally {
      await page.close();
      await fake.cleanup();
    }
  });

  test('About shows the name and version the host gives', async () => {
    const page = await app.browser.context.newPage();
    const fake = await installFakeDesktop(page, { version: '0.9.7-test' });
    try {
      await page.goto(app.server.url);
      const dialog = await openAbout(page);
      await dialog.getByText('Version 0.9.7-test').waitFor();
    } finally {
      await page.close();
      await fake.cleanup();
    }
  });
});
