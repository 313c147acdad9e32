// Drawings in the real window: the web view is shown only the text the interface wrote again from a
// drawing, never the file as it came. A drawing that names ISO-2022-JP in a first processing instruction
// hides a DOCTYPE of nested entities from any pattern, which the web view's own parser would expand until
// the page stopped answering; inserted, or received in a project folder and so kept in the database, it
// is refused and the page goes on answering, then and at the next start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { afterOpeningLooksAtPictures, createProject, PAGE_HELPERS } from '../lib/desktop-project.mjs';

/** Entities nested ten deep, ten to a level: the classic billion laughs, each declaration behind ESC ( B. */
function hiddenLaughs() {
  const levels = Array.from({ length: 10 }, (_, i) => `<!\x1b(BENTITY l${i + 1} "${`&l${i};`.repeat(10)}">`).join('');
  const declarations = `<!\x1b(BDOCTYPE svg [<!\x1b(BENTITY l0 "lol">${levels}]>`;
  return `<?xml-stylesheet encoding="ISO-2022-JP"?>\n${declarations}\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20"><text y="10">&l10;</text></svg>`;
}

const LIVELY =
  '<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20" width="40" height="20" onload="document.title=\'ran\'">' +
  '<script>document.title="ran"</script><rect width="40" height="20" fill="#c00"/></svg>';
const LIVELY_SHOWN = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20" width="40" height="20"><rect width="40" height="20" fill="#c00"/></svg>';
const REFUSED = 'That SVG cannot be read as a plain drawing: it holds a control character XML does not allow (U+001B, line 2)';

/** The scene's picture strips: the name, whether a picture is shown, and the text the page was handed for it. */
const strips = (d) =>
  d.run(`return await Promise.all([...document.querySelectorAll('[data-testid="picture-strip"]')].map(async (s) => {
    const img = s.querySelector('.picture-thumb img');
    const loaded = img ? await img.decode().then(() => img.naturalWidth, () => 0) : 0;
    return { name: s.querySelector('.picture-name').textContent, width: loaded, text: img ? await (await fetch(img.src)).text() : null };
  }));`);

test('a drawing hiding a DOCTYPE behind ISO-2022-JP is refused inserted or received, and the page goes on answering', async () => {
  const dir = await makeDataDir();
  const hidden = join(dir, 'hidden.svg');
  const lively = join(dir, 'lively.svg');
  writeFileSync(hidden, hiddenLaughs(), 'latin1');
  writeFileSync(lively, LIVELY);
  let d = await launchDesktop(dir);
  try {
    const folder = await createProject(d, 'The salt road', join(dir, 'Salt'));
    const insert = async (path) => {
      await d.invoke('test_queue_dialog_answer', { answer: path });
      await d.run(`${PAGE_HELPERS}
        const editor = await wait(() => document.querySelector('.ProseMirror'), 'the scene');
        editor.focus();
        button('Insert an image').click();`);
    };
    const notice = () => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent ?? null;`);

    // Inserted: refused with the reason, nothing copied; a drawing with a script and a handler is shown
    // as the text written again, which the web view draws.
    await insert(hidden);
    await d.waitFor(async () => (await notice())?.startsWith(REFUSED), 'the refusal');
    assert.deepEqual(await strips(d), []);
    await insert(lively);
    await d.waitFor(async () => (await strips(d))[0]?.width > 0, 'the drawing shown');
    const [shown] = await strips(d);
    assert.equal(shown.text, LIVELY_SHOWN);
    assert.notEqual(await d.run('return document.title;'), 'ran');
    await d.waitFor(() => d.run(`return document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved';`), 'the scene saved');

    // Received: the same project with the hidden drawing in place of the shown one.
    const received = join(dir, 'Received.novel');
    const project = JSON.parse(readFileSync(join(folder, 'project.json'), 'utf8'));
    const hostile = '00000000-0000-4000-8000-0000000000b1.svg';
    const picture = { type: 'bundleImage', attrs: { name: hostile, alt: '', placement: 'full' } };
    project.scenes = project.scenes.map((s) => ({ ...s, content: JSON.stringify({ type: 'doc', content: [picture, { type: 'paragraph' }] }) }));
    mkdirSync(join(received, 'images'), { recursive: true });
    writeFileSync(join(received, 'project.json'), JSON.stringify(project));
    writeFileSync(join(received, 'images', hostile), readFileSync(hidden));
    await d.invoke('test_queue_dialog_answer', { answer: received });
    await d.run(`${PAGE_HELPERS}
      if (!button('Open')) button('Settings').click();
      (await wait(() => button('Open'), 'Open')).click();
      await wait(() => [...document.querySelectorAll('[role="dialog"]')].some((e) => e.textContent.includes('Replace this project?')), 'the question');
      button('Confirm').click();
      await wait(() => document.querySelector('[data-testid="notice"]')?.textContent.startsWith('Opened'), 'the opening');`);
    await d.run(`${PAGE_HELPERS}
      if (!document.querySelector('.ProseMirror')) button('Write').click();`).catch(() => {});
    await d.waitFor(async () => (await strips(d))[0]?.name === hostile, 'the received scene');
    // After the opening's own look at the pictures, which keeps the drawing in the database.
    await afterOpeningLooksAtPictures(d);
    const storedNames = () => d.run(`return await new Promise((resolve, reject) => {
      const req = indexedDB.open('novel-app');
      req.onsuccess = () => {
        const all = req.result.transaction('images').objectStore('images').getAllKeys();
        all.onsuccess = () => { req.result.close(); resolve(all.result.map((k) => k[1])); };
        all.onerror = () => reject(all.error);
      };
      req.onerror = () => reject(req.error);
    });`);
    const stored = await d.waitFor(async () => ((await storedNames()).includes(hostile) ? await storedNames() : undefined), 'the received drawing in the database');
    assert.ok(stored.includes(hostile), 'the received drawing is in the database');
    assert.deepEqual(await strips(d), [{ name: hostile, width: 0, text: null }]);

    // The next start opens the same project from the database, and still answers.
    await d.quit();
    d = await launchDesktop(dir);
    await d.waitFor(() => d.run(`return !!document.querySelector('[data-testid="main-layout"]');`), 'the project again');
    await d.run(`${PAGE_HELPERS}
      if (!document.querySelector('.ProseMirror')) button('Write').click();`).catch(() => {});
    await d.waitFor(async () => (await strips(d))[0]?.name === hostile, 'the received scene again');
    assert.deepEqual(await strips(d), [{ name: hostile, width: 0, text: null }]);
    assert.equal(await d.run('return 6 * 7;'), 42);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
