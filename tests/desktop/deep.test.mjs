import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { deepScene, projectFile } from '../lib/deep-project.mjs';

const TOO_DEEP = 'That file nests its data deeper than any project does, so it was not opened.';
const FLATTENED = 'Some stored text was nested deeper than any project does; its words are kept, as plain paragraphs.';

const shows = (d, what) =>
  d.waitFor(
    () =>
      d.run(
        `const notice = document.querySelector('[data-testid="notice"]')?.textContent ?? '';
         const screen = document.querySelector('[data-testid="start-screen"]') ? 'start' : document.querySelector('[data-testid="error-screen"]') ? 'error' : document.querySelector('.ProseMirror') ? 'editor' : 'none';
         return (args[0].screen === undefined || args[0].screen === screen) && notice.includes(args[0].notice ?? '') && (document.querySelector('.ProseMirror')?.textContent ?? '').includes(args[0].text ?? '');`,
        what,
      ),
    JSON.stringify(what),
    60000,
  );

// A scene nested 50,000 levels, received in a folder and already in the database, in the real window: the
// folder is refused with the message and the next start shows the start screen; the stored scene opens as
// its words, with the notice, at this start and the next.
test('a received folder whose scene nests 50,000 levels never locks the writer out', async () => {
  const dir = await makeDataDir();
  const received = join(dir, 'Deep.novel');
  mkdirSync(join(received, 'images'), { recursive: true });
  const file = projectFile(deepScene(50000));
  writeFileSync(join(received, 'project.json'), JSON.stringify(file));
  try {
    let d = await launchDesktop(dir);
    try {
      await shows(d, { screen: 'start' });
      await d.invoke('test_queue_dialog_answer', { answer: received });
      await d.run(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Open a project folder').click();`);
      await shows(d, { screen: 'start', notice: TOO_DEEP });
      // Stored behind the gate's back, as an older version would have stored it.
      await d.run(
        `return await new Promise((resolve, reject) => {
           const req = indexedDB.open('novel-app');
           req.onsuccess = () => {
             const tx = req.result.transaction(['projects', 'parts', 'chapters', 'scenes'], 'readwrite');
             tx.objectStore('projects').put(args[0].project);
             tx.objectStore('parts').put(args[0].parts[0]);
             tx.objectStore('chapters').put(args[0].chapters[0]);
             tx.objectStore('scenes').put({ ...args[0].scenes[0], content: args[1] });
             tx.oncomplete = () => { req.result.close(); resolve(true); };
             tx.onerror = () => reject(tx.error);
           };
           req.onerror = () => reject(req.error);
         });`,
        projectFile(''),
        deepScene(50000),
      );
    } finally {
      await d.quit();
    }
    d = await launchDesktop(dir);
    try {
      await shows(d, { screen: 'editor', notice: FLATTENED, text: 'Deep words.' });
    } finally {
      await d.quit();
    }
    d = await launchDesktop(dir);
    try {
      await shows(d, { screen: 'editor', text: 'Deep words.' });
      assert.equal(await d.run(`return !!document.querySelector('[data-testid="error-screen"]');`), false);
    } finally {
      await d.quit();
    }
  } finally {
    await removeDataDir(dir);
  }
});
