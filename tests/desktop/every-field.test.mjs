// Every kind of text field, typed by real X input and left with Tab, with the page reloaded the moment the
// field is left, and with the window closed the moment it is left ("Close without saving" when asked): in
// this window a database write started while the page goes can be lost, so the text must be stored before
// the window goes or kept by the page for its next start. Every character comes back, every time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { exitStatus, launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { createProject, PAGE_HELPERS } from '../lib/desktop-project.mjs';

// Where each field is, and the table and column it stores into. `tab` is the right-hand tab it sits in.
const FIELDS = [
  { name: 'synopsis', rail: 'Manuscript', tab: 'Scene', selector: 'textarea[placeholder="What happens in this scene?"]', table: 'scenes', key: 'synopsis' },
  { name: 'point of view', rail: 'Manuscript', tab: 'Scene', selector: 'input[placeholder="Character name"]', table: 'scenes', key: 'pov' },
  { name: 'binder scene title', rail: 'Manuscript', selector: 'input[aria-label="Scene title"]', table: 'scenes', key: 'title' },
  { name: 'binder chapter title', rail: 'Manuscript', selector: 'input[aria-label="Chapter title"]', table: 'chapters', key: 'title' },
  { name: 'matter title in the binder', rail: 'Manuscript', selector: 'input[aria-label="Page title"]', table: 'matter', key: 'title' },
  { name: 'role', rail: 'Characters', selector: 'textarea[aria-label="Role"]', table: 'entities', key: 'role' },
  { name: 'summary', rail: 'Characters', selector: 'textarea[aria-label="Summary"]', table: 'entities', key: 'summary' },
  { name: 'entry field (stored at every keystroke)', rail: 'Characters', selector: 'textarea.entry-field-value', table: 'entities', key: 'fields' },
  { name: 'note title', rail: 'Research', selector: 'input[aria-label="Note title"]', table: 'notes', key: 'title' },
  { name: 'project title', rail: 'Manuscript', tab: 'Project', selector: '.project-panel input.ui-field', table: 'projects', key: 'title' },
  { name: 'project author', rail: 'Manuscript', tab: 'Project', selector: '.project-panel input[placeholder="For the title page"]', table: 'projects', key: 'author' },
  { name: 'part title (stored at every keystroke)', rail: 'Manuscript', tab: 'Project', selector: '.part-row input[aria-label="Part title"]', table: 'parts', key: 'title' },
  // The text itself: left the moment its last character is in, with no Tab (its save waits for a pause).
  { name: 'scene text', rail: 'Manuscript', tab: 'Scene', selector: '.ProseMirror', table: 'scenes', key: 'content', editor: true },
  { name: 'event title (stored at every keystroke)', rail: 'Timeline', selector: '[data-testid="timeline-row"] input[aria-label="Event title"]', table: 'events', key: 'title' },
];

// 30 characters and more, different for every field and every try.
const textFor = (field, round) => `Try ${round} of the ${field.name.split(' (')[0]}, typed at speed`;

/** The texts of one column of every row of a table, as the database holds them (an entry's fields' values). */
const column = (d, field) =>
  d.run(
    `return await new Promise((resolve, reject) => {
      const open = indexedDB.open('novel-app');
      open.onsuccess = () => {
        const all = open.result.transaction(args[0]).objectStore(args[0]).getAll();
        all.onsuccess = () => {
          open.result.close();
          resolve(all.result.flatMap((r) => (Array.isArray(r[args[1]]) ? r[args[1]].map((f) => f.value) : [r[args[1]]])));
        };
        all.onerror = () => reject(all.error);
      };
      open.onerror = () => reject(open.error);
    });`,
    field.table,
    field.key,
  );

/** Shows the view that holds the field and waits for it. */
async function show(d, field) {
  await d.run(
    `${PAGE_HELPERS}
    const [rail, tab, selector] = args;
    await wait(() => document.querySelector('[data-testid="main-layout"]'), 'the main window');
    [...document.querySelectorAll('nav[aria-label="Views"] button')]
      .find((b) => [b.textContent.trim(), b.getAttribute('aria-label'), b.title].includes(rail)).click();
    if (rail === 'Characters') {
      const row = await wait(() => document.querySelector('.entry-list-row'), 'an entry');
      if (!row.classList.contains('selected')) row.click();
    }
    if (tab === 'Project' && !document.querySelector('.project-panel')) {
      document.querySelector('.project-title').click();
      (await wait(() => [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent.trim() === 'Project settings'), 'the project menu')).click();
      // The opened tab hands the keyboard to its first control once it is drawn: that comes first.
      await wait(() => document.getElementById('inspector-panel')?.contains(document.activeElement), 'the project tab to take the keyboard');
    }
    // The scene's own fields show while a scene, not a matter page, is selected.
    if (tab === 'Scene') (await wait(() => document.querySelector('.binder-scene'), 'a scene')).click();
    if (tab === 'Scene') (await wait(() => [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.trim() === 'Scene'), 'the scene tab')).click();
    await wait(() => document.querySelector(selector), selector);`,
    field.rail,
    field.tab ?? null,
    field.selector,
  );
}

/** Makes the rows the fields edit: an entry, a note, an event and a front matter page. */
async function makeRows(d) {
  await d.run(
    `${PAGE_HELPERS}
    const rail = (name) => [...document.querySelectorAll('nav[aria-label="Views"] button')]
      .find((b) => [b.textContent.trim(), b.getAttribute('aria-label'), b.title].includes(name)).click();
    rail('Characters');
    (await wait(() => document.querySelector('.entry-list-new'), 'the entry list')).click();
    await wait(() => document.querySelector('textarea[aria-label="Summary"]'), 'the new entry');
    rail('Research');
    (await wait(() => button('New note'), 'the note list')).click();
    await wait(() => document.querySelector('input[aria-label="Note title"]'), 'the new note');
    rail('Timeline');
    (await wait(() => [...document.querySelectorAll('[data-testid="timeline"] button')].find((b) => b.textContent.includes('New event')), 'the timeline')).click();
    await wait(() => document.querySelector('[data-testid="timeline-row"] input[aria-label="Event title"]'), 'the new event');
    rail('Manuscript');
    // The view just shown may still hand the keyboard to its text, which closes a menu opened meanwhile:
    // the button is pressed again while no menu shows.
    const item = await wait(() => {
      const found = document.querySelector('[role="menuitem"]');
      if (!found && !document.querySelector('[role="menu"]')) button('Front matter')?.click();
      return found;
    }, 'the new page menu');
    item.click();
    await wait(() => document.querySelector('input[aria-label="Page title"]'), 'the new page');`,
  );
}

/**
 * Focuses the field with its whole text selected; `onLeave` runs in the page when it is left holding
 * `text`. The editor is left the moment the text is in it.
 */
async function typeAndLeave(d, field, text, onLeave) {
  await d.run(
    `window.__typing = true;
    const [selector, text, editor] = args;
    if (editor) {
      document.addEventListener('input', (e) => {
        if (e.target.closest?.(selector)?.textContent.includes(text)) { ${onLeave} }
      });
    } else {
      document.addEventListener('focusout', (e) => {
        if (e.target.matches(selector) && e.target.value === text) { ${onLeave} }
      });
    }
    const field = document.querySelector(selector);
    field.focus();
    if (!editor) field.select();`,
    field.selector,
    text,
    !!field.editor,
  );
  d.xdotool('type', '--delay', '0', text);
  if (!field.editor) d.xdotool('key', 'Tab');
}

/** Whether the column holds the text: as the whole value, or for the editor inside the stored document. */
const holds = async (d, field, text) => (await column(d, field)).some((v) => (field.editor ? String(v).includes(text) : v === text));

test('each kind of field, left with a reload at once, keeps every character, time after time', async () => {
  const dir = await makeDataDir();
  const d = await launchDesktop(dir);
  try {
    await createProject(d, 'Abbey', join(dir, 'Abbey'));
    await makeRows(d);
    for (let round = 1; round <= 3; round++) {
      for (const field of FIELDS) {
        const text = textFor(field, round);
        await show(d, field);
        await typeAndLeave(d, field, text, 'location.reload();');
        await d.waitFor(() => d.run(`return (!window.__typing && !!document.querySelector('[data-testid="main-layout"]')) || undefined;`), `the reloaded page after the ${field.name}, try ${round}`);
        assert.ok(await holds(d, field, text), `${field.name}, try ${round}: ${JSON.stringify(await column(d, field))}`);
      }
    }
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});

test('each kind of field, left with the window closed at once without saving, holds every character at the next start', async () => {
  const dir = await makeDataDir();
  try {
    let before = null;
    for (const field of [...FIELDS, null]) {
      rmSync(join(dir, 'exit-status'), { force: true });
      const d = await launchDesktop(dir, { recordExit: true });
      try {
        if (before) {
          await d.waitFor(() => d.run(`return !!document.querySelector('[data-testid="main-layout"]') || undefined;`), 'the program after the restart');
          assert.ok(await holds(d, before.field, before.text), `${before.field.name}: ${JSON.stringify(await column(d, before.field))}`);
        } else {
          await createProject(d, 'Abbey', join(dir, 'Abbey'));
          await makeRows(d);
        }
        if (!field) break;
        const text = textFor(field, 'quit');
        await show(d, field);
        // The close is asked for the moment the field is left; the question it raises is answered at once.
        await typeAndLeave(
          d,
          field,
          text,
          `new MutationObserver(() => {
            [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === 'Close without saving')?.click();
          }).observe(document.body, { childList: true, subtree: true });
          window.__TESSALIND__.invoke('test_request_close', { delayMs: 0 });`,
        );
        assert.equal(await exitStatus(dir).catch(async (e) => {
          throw new Error(`${field.name}: ${e.message}; ${await d.run('return document.activeElement?.outerHTML.slice(0, 200) + " " + document.activeElement?.value;').catch(String)}`);
        }), 0, field.name);
        before = { field, text };
      } finally {
        await d.quit();
      }
    }
  } finally {
    await removeDataDir(dir);
  }
});
