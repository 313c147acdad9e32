// Steps through the interface inside the desktop program (tests/lib/desktop.mjs sessions): a new project,
// a manuscript written straight into its database, and small helpers for scripts run in the page.
import { writeManuscript } from './app.mjs';
import { budget } from './wait.mjs';

/**
 * Prepended to a script run in the page: `wait(fn, what, ms)` polls within the suites' budget for `ms`;
 * `button(name)` finds a button by label or text.
 */
export const PAGE_HELPERS = `
  const wait = async (fn, what, ms = 30000) => {
    const end = Date.now() + ms * ${budget(1000) / 1000};
    for (;;) { const v = fn(); if (v) return v; if (Date.now() > end) throw new Error('timed out waiting for ' + what); await new Promise((r) => setTimeout(r, 10)); }
  };
  const button = (name) => [...document.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === name || b.textContent.trim() === name);
`;

/**
 * Makes a project through the New project dialog, as a writer would. A desktop project lives in a folder,
 * so the folder dialog that follows is answered with `folder` (the project is saved as `<folder>.novel`)
 * and the project is ready once its first save is done.
 */
export async function createProject(d, title, folder) {
  await d.invoke('test_queue_dialog_answer', { answer: folder });
  await d.run(
    `${PAGE_HELPERS}
    await wait(() => document.querySelector('[data-testid="start-screen"], [data-testid="main-layout"]'), 'the start screen');
    button('New project').click();
    const input = await wait(() => document.querySelector('[role="dialog"] input'), 'the new project dialog');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, args[0]);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    button('Create').click();
    await wait(() => document.querySelector('[data-testid="main-layout"]'), 'the main window');
    await wait(() => document.querySelector('[data-testid="notice"]')?.textContent.startsWith('Saved to '), 'the first save');`,
    title,
  );
  return `${folder}.novel`;
}

/**
 * Replaces the chapters and scenes of the open project ([{ title, scenes: [{ title, content }] }]) in the
 * database, as a large project would be stored, and reloads the page so that the interface reads them.
 */
export async function seedAndReload(d, chapters) {
  await d.run(`return await (${writeManuscript})(args[0]);`, chapters);
  await reloadShell(d);
}

/**
 * Overwrites fields of the open project's first scene row in the database, as text written behind the
 * interface's back, and reloads the page so that the interface reads it.
 */
export async function patchFirstSceneAndReload(d, fields) {
  await d.run(
    `const fields = args[0];
    await new Promise((resolve, reject) => {
      const req = indexedDB.open('novel-app');
      req.onsuccess = () => {
        const tx = req.result.transaction('scenes', 'readwrite');
        const all = tx.objectStore('scenes').getAll();
        all.onsuccess = () => tx.objectStore('scenes').put({ ...all.result[0], ...fields });
        tx.oncomplete = () => { req.result.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
      req.onerror = () => reject(req.error);
    });`,
    fields,
  );
  await reloadShell(d);
}

const clickScript = `
  const [selector, name] = args;
  const deadline = Date.now() + ${budget(30000)};
  for (;;) {
    const el = [...document.querySelectorAll(selector)].find((e) => !e.disabled && (e.getAttribute('aria-label') === name || e.textContent.trim() === name));
    if (el) { el.click(); return; }
    if (Date.now() > deadline) throw new Error('nothing to click: ' + name);
    await new Promise((r) => setTimeout(r, 50));
  }`;

/** Clicks the first enabled element matching `selector` whose label or text is `name`, once there is one. */
export const clickIn = (d, selector, name) => d.run(clickScript, selector, name);

/** Reloads the page until the shell of the new page is there, so that the interface reads what was stored behind its back. */
export async function reloadShell(d) {
  await d.run('window.__beforeReload = true; setTimeout(() => location.reload(), 0);');
  await d.waitFor(() => d.run(`return !window.__beforeReload && !!document.querySelector('[data-testid="main-layout"]');`), 'the reloaded page', 30000);
}

/** How long after opening a project folder the page looks at its pictures, as the interface waits. */
export const RECONCILE_DELAY_MS = 5000;

/**
 * Waits until the opening's own look at the pictures has started: the page's timers run in order, so one
 * queued now with the same delay runs after that one (queued earlier), however slow the machine.
 */
export const afterOpeningLooksAtPictures = (d) => d.run(`await new Promise((r) => setTimeout(r, ${RECONCILE_DELAY_MS}));`);
