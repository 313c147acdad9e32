import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, lstatSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { exitStatus, launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { afterOpeningLooksAtPictures } from '../lib/desktop-project.mjs';

// How long after a project is opened the page looks at its pictures again (the page's own setting).

// Steps through the interface by its labels, as a writer would.
const ui = (d) => ({
  wait: (script, what, ms = 30000) => d.waitFor(() => d.run(script), what, ms),
  click: (text, selector = 'button') =>
    d.run(
      `const el = [...document.querySelectorAll(args[1])].find((e) => e.textContent.trim() === args[0] || e.getAttribute('aria-label') === args[0]);
       if (!el) throw new Error('no ' + args[1] + ' ' + args[0]);
       el.click();`,
      text,
      selector,
    ),
  fill: (label, value) =>
    d.run(
      `const field = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith(args[0]))?.querySelector('input');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, args[1]);
       field.dispatchEvent(new Event('input', { bubbles: true }));`,
      label,
      value,
    ),
  /**
   * Types into the scene text through WebDriver, as keystrokes, and waits for them to be in it: the
   * keys may still be on their way to the page when the call returns, and a "Saved" read then would be
   * the one from before them.
   */
  async type(text) {
    const before = await this.text();
    for (let attempt = 1; ; attempt++) {
      const id = await d.click('.ProseMirror');
      try {
        await d.call('POST', `/element/${id}/value`, { text });
        break;
      } catch (e) {
        // The driver now and then refuses keys with a bare "unknown error" while several windows start at
        // once; keys it never delivered are sent again, and any that did arrive end the test.
        if (attempt === 3 || (await this.text()) !== before) throw e;
      }
    }
    await d.waitFor(() => d.run(`return document.querySelector('.ProseMirror')?.textContent.includes(args[0]);`, text.trim()), 'the typed words in the editor');
  },
  /** Clicks a button of the Settings tab, opening the tab first when it is not open. */
  async inSettings(text) {
    if (!(await d.run(`return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === args[0]);`, text))) await this.click('Settings');
    await this.click(text);
  },
  text: () => d.run(`return document.querySelector('.ProseMirror')?.textContent ?? null;`),
  status: () => d.run(`return document.querySelector('[data-testid="status-line"]')?.textContent ?? null;`),
  notice: () => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent ?? null;`),
});

/** Creates "The salt road" in `<folder>` through the New project dialog, then writes `words` and saves. */
async function newSavedProject(d, folder, words) {
  const u = ui(d);
  await u.wait(`return !!document.querySelector('[data-testid="start-screen"]');`, 'the start screen');
  await d.invoke('test_queue_dialog_answer', { answer: folder });
  await u.click('New project');
  await u.fill('Title', 'The salt road');
  await u.click('Create');
  await u.wait(`return document.querySelector('[data-testid="notice"]')?.textContent.startsWith('Saved to ');`, 'the first save');
  await u.type(words);
  await u.wait(`return document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved';`, 'the editor to save');
  await u.click('Settings');
  await u.click('Save');
  await u.wait(`return document.querySelector('[data-testid="status-line"]')?.textContent.includes('saved just now');`, 'the save');
}

const projectText = (folder) => JSON.parse(readFileSync(join(folder, 'project.json'), 'utf8')).scenes.map((s) => s.content).join(' ');

test('written, saved and quit, the project reopens from its folder with its text', async () => {
  const dir = await makeDataDir();
  const folder = join(dir, 'books', 'Salt');
  try {
    let d = await launchDesktop(dir, { recordExit: true });
    try {
      await d.run(`await window.__TESSALIND__.invoke('plugin:fs|mkdir', { path: args[0], recursive: true });`, join(dir, 'books'));
      await newSavedProject(d, folder, 'Mara walked the salt road.');
      assert.match(projectText(`${folder}.novel`), /Mara walked the salt road\./);
      assert.deepEqual(readdirSync(join(`${folder}.novel`, 'backups')).length, 1);
      // A clean project closes without asking.
      await d.invoke('test_request_close', { delayMs: 300 });
      assert.equal(await exitStatus(dir), 0);
    } finally {
      await d.quit();
    }

    d = await launchDesktop(dir);
    try {
      const u = ui(d);
      await u.wait(`return document.querySelector('.ProseMirror')?.textContent.includes('Mara walked');`, 'the text after the restart');
      assert.equal(await u.status(), 'Salt');
      assert.equal(await d.run(`return document.querySelectorAll('[role="dialog"]').length;`), 0);
    } finally {
      await d.quit();
    }
  } finally {
    await removeDataDir(dir);
  }
});

// Temporary files the desktop writes beside a file before renaming them onto it.
const temporaries = (dir) => (existsSync(dir) ? readdirSync(dir).filter((n) => /^\..+\.tmp-[0-9a-f]{16}$/.test(n)) : []);

// The program is killed at three moments of a save whose every write the test host holds half-way: while
// the backup is written, while project.json is written, and once the save is done. A kill inside a write
// leaves that write's temporary file behind, which shows that it landed there. Each time the folder holds
// the old project.json or the new one, whole; the next start opens the project, and its next save clears
// the leftovers away.
test('a program killed in the middle of a save leaves the old or the new project.json, never a broken one', async () => {
  const PAUSE_MS = 800;
  const moments = [
    { at: 'while the backup is written', inside: (novel) => temporaries(join(novel, 'backups')).length > 0, file: 'old' },
    { at: 'while project.json is written', inside: (novel) => temporaries(novel).length > 0, file: 'old' },
    { at: 'after the save', inside: (novel) => /New words/.test(projectText(novel)), file: 'new' },
  ];
  const outcomes = [];
  for (const moment of moments) {
    const dir = await makeDataDir();
    const folder = join(dir, 'Salt');
    const novel = `${folder}.novel`;
    const leftovers = () => [...temporaries(novel), ...temporaries(join(novel, 'backups'))];
    try {
      // Every write of the page is held half-written for PAUSE_MS.
      process.env.TESSALIND_TEST_WRITE_PAUSE_MS = String(PAUSE_MS);
      let d = await launchDesktop(dir);
      try {
        await newSavedProject(d, folder, 'Old words.');
        await ui(d).type(' New words.');
        await ui(d).wait(`return document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved';`, 'the editor to save');
        const pid = await d.invoke('test_process_id');
        await ui(d).click('Save');
        await waitUntil(() => moment.inside(novel), `the save to be ${moment.at}`, 30000, 5);
        process.kill(pid, 'SIGKILL');
      } finally {
        delete process.env.TESSALIND_TEST_WRITE_PAUSE_MS;
        await d.quit();
      }
      const text = projectText(novel);
      assert.match(text, /Old words\./);
      const outcome = { at: moment.at, file: /New words/.test(text) ? 'new' : 'old', leftovers: leftovers() };
      outcomes.push(outcome);
      assert.equal(outcome.file, moment.file, moment.at);
      // The kill fell inside the write: its temporary file is still there.
      if (moment.file === 'old') assert.notEqual(outcome.leftovers.length, 0, `a kill ${moment.at} left no temporary file`);
      else assert.deepEqual(outcome.leftovers, []);

      d = await launchDesktop(dir);
      try {
        const u = ui(d);
        await u.wait(`return document.querySelector('.ProseMirror')?.textContent.includes('New words');`, 'the project after the kill');
        assert.equal(await d.run(`return document.querySelectorAll('[role="dialog"]').length;`), 0);
        outcome.status = await u.status();
        // A save that did not finish leaves the project shown as unsaved; saving it clears the leftovers.
        if (outcome.file === 'old') {
          assert.equal(outcome.status, 'Salt · unsaved');
          await u.inSettings('Save');
          await u.wait(`return document.querySelector('[data-testid="status-line"]')?.textContent.includes('saved just now');`, 'the save after the restart');
          assert.match(projectText(novel), /New words/);
          assert.deepEqual(leftovers(), []);
        } else assert.match(outcome.status, /^Salt/);
      } finally {
        await d.quit();
      }
    } finally {
      await removeDataDir(dir);
    }
  }
  console.log('kills during a save:', JSON.stringify(outcomes));
});

// A picture being written into `images` when the program is killed leaves its temporary file there; the
// next start clears it when it looks the folder's pictures over.
test('a program killed while a picture is written leaves a temporary file that the next start clears', async () => {
  const dir = await makeDataDir();
  const folder = join(dir, 'Salt');
  const images = join(`${folder}.novel`, 'images');
  const source = join(dir, 'cover.png');
  writeFileSync(source, readFileSync(join(import.meta.dirname, '../../interface/public/icon.png')));
  try {
    process.env.TESSALIND_TEST_WRITE_PAUSE_MS = '800';
    let d = await launchDesktop(dir);
    try {
      await newSavedProject(d, folder, 'Old words.');
      const pid = await d.invoke('test_process_id');
      await d.run(`document.querySelector('button.project-title').click();`);
      await ui(d).click('Project settings');
      await d.invoke('test_queue_dialog_answer', { answer: source });
      await ui(d).click('Choose');
      await waitUntil(() => temporaries(images).length > 0, 'the picture to be written', 30000, 5);
      process.kill(pid, 'SIGKILL');
    } finally {
      delete process.env.TESSALIND_TEST_WRITE_PAUSE_MS;
      await d.quit();
    }
    assert.equal(temporaries(images).length, 1, 'the kill fell inside the picture\'s write');
    d = await launchDesktop(dir);
    try {
      await waitUntil(() => readdirSync(images).length === 0, 'the leftover to be cleared');
    } finally {
      await d.quit();
    }
  } finally {
    await removeDataDir(dir);
  }
});

// What a file holds and when it last changed, for every file of `dir`.
const filesOf = (dir) =>
  Object.fromEntries(readdirSync(dir).sort().map((n) => [n, { bytes: readFileSync(join(dir, n)).toString('base64'), mtime: statSync(join(dir, n), { bigint: true }).mtimeNs }]));

// The prober's set-ups: version 1 of a project folder brings its pictures into the app; version 2 of the
// same project, received from someone else, has those picture names as links to files outside the folder
// (one dangling); a linked project.json, or a dangling one, is chosen in Save as. Nothing outside the
// folders is written, replaced or made.
test('a received folder never writes outside itself through links', async () => {
  const dir = await makeDataDir();
  const books = join(dir, 'books');
  const outside = join(dir, 'outside');
  mkdirSync(books);
  mkdirSync(outside);
  writeFileSync(join(outside, 'bashrc'), '#!/bin/sh\necho "the owner\'s shell"\n');
  writeFileSync(join(outside, 'victim.json'), '{"owner": "someone else"}');
  const before = filesOf(outside);
  const picture = readFileSync(join(import.meta.dirname, '../../interface/public/icon.png'));
  const names = ['00000000-0000-4000-8000-0000000000a1.png', '00000000-0000-4000-8000-0000000000a2.png'];
  const d = await launchDesktop(dir);
  try {
    const u = ui(d);
    const notice = (text) =>
      u.wait(`return !!document.querySelector('[data-testid="notice"]')?.textContent.includes(${JSON.stringify(text)});`, `the notice "${text}"`);
    // Version 1: its pictures go into the app with a save.
    await newSavedProject(d, join(books, 'Salt'), 'Mara walked the salt road.');
    for (const name of names) writeFileSync(join(books, 'Salt.novel', 'images', name), picture);
    await u.inSettings('Save');
    await d.waitFor(
      () => d.run(`return await new Promise((resolve, reject) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const all = req.result.transaction('images').objectStore('images').getAllKeys();
          all.onsuccess = () => { req.result.close(); resolve(all.result.length === 2); };
          all.onerror = () => reject(all.error);
        };
        req.onerror = () => reject(req.error);
      });`),
      'the pictures in the app',
    );

    // Version 2 of the same project: its picture names are links, one to a file outside, one dangling.
    const received = join(books, 'Received.novel');
    mkdirSync(join(received, 'images'), { recursive: true });
    writeFileSync(join(received, 'project.json'), readFileSync(join(books, 'Salt.novel', 'project.json')));
    symlinkSync(join(outside, 'bashrc'), join(received, 'images', names[0]));
    symlinkSync(join(outside, 'gone.png'), join(received, 'images', names[1]));
    await d.invoke('test_queue_dialog_answer', { answer: received });
    await u.inSettings('Open');
    await u.wait(`return [...document.querySelectorAll('[role="dialog"]')].some((e) => e.textContent.includes('Replace this project?'));`, 'the question');
    await u.click('Confirm');
    await notice('Opened The salt road');

    // Save unchanged, a change saved, and Save unchanged again after the opening's own look at the pictures.
    await u.inSettings('Save');
    await notice('No changes to save.');
    await u.type(' She did not stop.');
    await u.wait(`return document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved';`, 'the editor to save');
    await u.inSettings('Save');
    await notice('Saved Received');
    await afterOpeningLooksAtPictures(d);
    await u.inSettings('Save');
    await notice('No changes to save.');
    assert.equal(await u.notice(), 'No changes to save.');
    for (const name of names) assert.ok(lstatSync(join(received, 'images', name)).isSymbolicLink(), `${name} stays a link`);

    // Save as into a folder whose project.json is a link, to a file outside or to nothing, is refused.
    for (const [folder, target] of [['Trap', 'victim.json'], ['Dangling', 'made.json']]) {
      mkdirSync(join(books, `${folder}.novel`));
      symlinkSync(join(outside, target), join(books, `${folder}.novel`, 'project.json'));
      await d.invoke('test_queue_dialog_answer', { answer: join(books, folder) });
      await u.inSettings('Save as…');
      await notice('Tessalind saves only into a project file that is in the folder itself');
      assert.equal(
        await u.notice(),
        'The project file in that folder is a link to a file elsewhere. Tessalind saves only into a project file that is in the folder itself: choose another folder.',
      );
      assert.ok(lstatSync(join(books, `${folder}.novel`, 'project.json')).isSymbolicLink());
      // The notice goes after a few seconds: the next attempt's own one is then told apart.
      await u.wait(`return !document.querySelector('[data-testid="notice"]');`, 'the notice to go');
    }
    assert.match(await u.status(), /^Received/);

    assert.deepEqual(filesOf(outside), before, 'the files outside are unchanged and nothing was made beside them');
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});

// A project folder received from someone else may hold links to anywhere on this machine: a picture
// linked to a private file, `backups` linked to a folder of someone else's files, a project file that is a
// link. Nothing outside the folder is read into the project or written or removed through a link.
test('links in a received project folder are left alone, and the writer is told', async () => {
  const dir = await makeDataDir();
  const books = join(dir, 'books');
  const folder = join(books, 'Salt');
  const outside = join(dir, 'outside');
  const foreign = join(dir, 'foreign');
  mkdirSync(books, { recursive: true });
  mkdirSync(outside);
  mkdirSync(foreign);
  const privatePicture = readFileSync(join(import.meta.dirname, '../../interface/public/icon.png'));
  writeFileSync(join(outside, 'private.png'), privatePicture);
  const foreignNames = Array.from({ length: 21 }, (_, i) => `project.json.2000-01-01T00-00-${String(i).padStart(2, '0')}-000Z.bak`);
  for (const name of foreignNames) writeFileSync(join(foreign, name), 'not yours');
  const d = await launchDesktop(dir);
  try {
    const u = ui(d);
    await newSavedProject(d, folder, 'Mara walked the salt road.');
    const novel = `${folder}.novel`;
    symlinkSync(join(outside, 'private.png'), join(novel, 'images', '00000000-0000-4000-8000-000000000001.png'));
    rmSync(join(novel, 'backups'), { recursive: true });
    symlinkSync(foreign, join(novel, 'backups'));

    await u.type(' More words.');
    await u.wait(`return document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved';`, 'the editor to save');
    await u.inSettings('Save');
    await u.wait(`return document.querySelector('[data-testid="notice"]')?.textContent.includes('links to places outside it');`, 'the note on links');
    // The note may come from the save's look at the folder before its project file is written.
    await waitUntil(() => /More words\./.test(projectText(novel)), 'the saved text in the project file');
    assert.deepEqual(readdirSync(foreign).sort(), foreignNames, 'no backup written into, nor trimmed from, a linked folder');
    for (const name of foreignNames) assert.equal(readFileSync(join(foreign, name), 'utf8'), 'not yours');

    // Save as writes what the project holds: the linked picture was never taken into it.
    await d.invoke('test_queue_dialog_answer', { answer: join(books, 'Copy') });
    await u.inSettings('Save as…');
    await u.wait(`return document.querySelector('[data-testid="notice"]')?.textContent.startsWith('Saved to ');`, 'the copy');
    const copied = readdirSync(join(books, 'Copy.novel', 'images')).map((n) => readFileSync(join(books, 'Copy.novel', 'images', n)));
    assert.equal(copied.some((b) => b.equals(privatePicture)), false);

    // A project file that is a link is not opened.
    mkdirSync(join(books, 'Linked.novel'));
    symlinkSync(join(books, 'Copy.novel', 'project.json'), join(books, 'Linked.novel', 'project.json'));
    await d.invoke('test_queue_dialog_answer', { answer: join(books, 'Linked.novel') });
    await u.inSettings('Open');
    const refused = await u.wait(`const n = document.querySelector('[data-testid="notice"]')?.textContent;
      return n && n.includes('is a link') ? n : undefined;`, 'the refusal');
    assert.equal(refused, 'The project file in that folder is a link to a file elsewhere. Tessalind opens only a project file that is in the folder itself.');
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});

// Trades each pair of names in one step (renameat2 with RENAME_EXCHANGE), as fast as it can, until killed:
// what a sync client of a shared folder could do while the writer saves.
const SWAPPER = `
import ctypes, sys
libc = ctypes.CDLL(None, use_errno=True)
pairs = [(sys.argv[i].encode(), sys.argv[i + 1].encode()) for i in range(1, len(sys.argv), 2)]
while True:
    for a, b in pairs:
        libc.renameat2(-100, a, -100, b, 2)
`;

test('folders swapped for links while saving: every save lands in the project or is refused, nothing outside', async () => {
  const dir = await makeDataDir();
  const books = join(dir, 'books');
  const outside = join(dir, 'outside');
  mkdirSync(books);
  mkdirSync(outside);
  writeFileSync(join(outside, 'mine.txt'), 'the owner\'s file');
  const before = filesOf(outside);
  const picture = readFileSync(join(import.meta.dirname, '../../interface/public/icon.png'));
  const names = ['00000000-0000-4000-8000-0000000000b1.png', '00000000-0000-4000-8000-0000000000b2.png'];
  const d = await launchDesktop(dir);
  let swapper;
  try {
    const u = ui(d);
    await newSavedProject(d, join(books, 'Salt'), 'Mara walked the salt road.');
    const novel = join(books, 'Salt.novel');
    for (const name of names) writeFileSync(join(novel, 'images', name), picture);
    await u.inSettings('Save');
    await u.wait(`return document.querySelector('[data-testid="notice"]')?.textContent.startsWith('No changes to save.');`, 'the pictures taken in');
    await u.wait(`return !document.querySelector('[data-testid="notice"]');`, 'the notice to go');
    mkdirSync(join(novel, 'backups'), { recursive: true });
    symlinkSync(outside, join(novel, 'swap-b'));
    symlinkSync(outside, join(novel, 'swap-i'));
    swapper = spawn('python3', ['-c', SWAPPER, join(novel, 'backups'), join(novel, 'swap-b'), join(novel, 'images'), join(novel, 'swap-i')], { stdio: 'ignore' });
    const notices = [];
    for (let round = 0; round < 7; round++) {
      // A picture gone from the folder is written back by the save, into `images` or wherever it leads now.
      for (const where of ['images', 'swap-i']) {
        try {
          if (!lstatSync(join(novel, where)).isSymbolicLink()) rmSync(join(novel, where, names[round % 2]), { force: true });
        } catch {}
      }
      await u.type(` Round ${round}.`);
      await u.wait(`return document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved';`, 'the editor to save');
      await u.inSettings('Save');
      // The note that the folder holds links may come first, on its own; the save's own notice follows.
      notices.push(await u.wait(`const n = document.querySelector('[data-testid="notice"]')?.textContent;
        return n && !n.startsWith('This project folder holds links') ? n : undefined;`, 'the save\'s notice'));
      await u.wait(`return !document.querySelector('[data-testid="notice"]');`, 'the notice to go', 60000);
    }
    swapper.kill();
    await new Promise((r) => (swapper.exitCode !== null || swapper.signalCode ? r() : swapper.once('exit', r)));
    for (const n of notices) assert.match(n, /^Saved Salt|is a symbolic link; nothing is written through one/, n);
    assert.ok(notices.some((n) => n.startsWith('Saved Salt')), 'some saves land');
    assert.deepEqual(filesOf(outside), before, 'nothing was written, made or removed outside the project');
  } finally {
    swapper?.kill();
    await d.quit();
    await removeDataDir(dir);
  }
});
