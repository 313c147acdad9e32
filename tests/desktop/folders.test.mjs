import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { exitStatus, launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { waitUntil } from '../lib/wait.mjs';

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
    const el = await d.call('POST', '/element', { using: 'css selector', value: '.ProseMirror' });
    const id = Object.values(el)[0];
    await d.call('POST', `/element/${id}/click`, {});
    await d.call('POST', `/element/${id}/value`, { text });
    await d.waitFor(() => d.run(`return document.querySelector('.ProseMirror')?.textContent.includes(args[0]);`, text.trim()), 'the typed words in the editor');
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

// The program is killed at several moments of a save held half-way by the test host; each time the
// folder must hold the old project.json or the new one, whole, and the next start must open the project.
test('a program killed in the middle of a save leaves the old or the new project.json, never a broken one', async () => {
  const PAUSE_MS = 800;
  const outcomes = [];
  for (const killAfterMs of [PAUSE_MS * 0.5, PAUSE_MS * 1.5, PAUSE_MS * 2.5]) {
    const dir = await makeDataDir();
    const folder = join(dir, 'Salt');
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
        await new Promise((r) => setTimeout(r, killAfterMs));
        process.kill(pid, 'SIGKILL');
      } finally {
        delete process.env.TESSALIND_TEST_WRITE_PAUSE_MS;
        await d.quit();
      }
      const text = projectText(`${folder}.novel`);
      assert.match(text, /Old words\./);
      const outcome = { killAfterMs, file: /New words/.test(text) ? 'new' : 'old', leftovers: readdirSync(`${folder}.novel`).filter((n) => n.includes('.tmp-')).length };
      outcomes.push(outcome);

      d = await launchDesktop(dir);
      try {
        const u = ui(d);
        await u.wait(`return document.querySelector('.ProseMirror')?.textContent.includes('New words');`, 'the project after the kill');
        assert.equal(await d.run(`return document.querySelectorAll('[role="dialog"]').length;`), 0);
        outcome.status = await u.status();
        // A save that did not finish leaves the project shown as unsaved.
        if (outcome.file === 'old') assert.equal(outcome.status, 'Salt · unsaved');
        else assert.match(outcome.status, /^Salt/);
      } finally {
        await d.quit();
      }
    } finally {
      await removeDataDir(dir);
    }
  }
  console.log('kills during a save:', JSON.stringify(outcomes));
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
    await u.click('Save');
    await u.wait(`return document.querySelector('[data-testid="notice"]')?.textContent.includes('links to places outside it');`, 'the note on links');
    // The note may come from the save's look at the folder before its project file is written.
    await waitUntil(() => /More words\./.test(projectText(novel)), 'the saved text in the project file');
    assert.deepEqual(readdirSync(foreign).sort(), foreignNames, 'no backup written into, nor trimmed from, a linked folder');
    for (const name of foreignNames) assert.equal(readFileSync(join(foreign, name), 'utf8'), 'not yours');

    // Save as writes what the project holds: the linked picture was never taken into it.
    await d.invoke('test_queue_dialog_answer', { answer: join(books, 'Copy') });
    await u.click('Save as…');
    await u.wait(`return document.querySelector('[data-testid="notice"]')?.textContent.startsWith('Saved to ');`, 'the copy');
    const copied = readdirSync(join(books, 'Copy.novel', 'images')).map((n) => readFileSync(join(books, 'Copy.novel', 'images', n)));
    assert.equal(copied.some((b) => b.equals(privatePicture)), false);

    // A project file that is a link is not opened.
    mkdirSync(join(books, 'Linked.novel'));
    symlinkSync(join(books, 'Copy.novel', 'project.json'), join(books, 'Linked.novel', 'project.json'));
    await d.invoke('test_queue_dialog_answer', { answer: join(books, 'Linked.novel') });
    await u.click('Open');
    const refused = await u.wait(`const n = document.querySelector('[data-testid="notice"]')?.textContent;
      return n && n.includes('is a link') ? n : undefined;`, 'the refusal');
    assert.equal(refused, 'The project file in that folder is a link to a file elsewhere. Tessalind opens only a project file that is in the folder itself.');
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
