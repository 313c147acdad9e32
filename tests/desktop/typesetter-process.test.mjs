// The typesetter runs apart from the program: an abort in the engine fails that one job, the window keeps
// answering in the same process, and the next job gets its pages. The abort comes from the test-only fault
// switch (test_typesetter_fault), and from a scene of 64,000 combining marks on one letter, which once
// ended the whole program from inside the shaper.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { createProject, PAGE_HELPERS, seedAndReload } from '../lib/desktop-project.mjs';

// The typesetting processes the program started that are still running (a zombie counts as gone).
function typesetters(parent) {
  const out = [];
  for (const name of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;
    }
    const [state, ppid] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (stat.includes('(tessalind-type') && Number(ppid) === parent && state !== 'Z') out.push(Number(name));
  }
  return out;
}
const running = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.[0] !== 'Z';
  } catch {
    return false;
  }
};

const ABORTED = 'the typesetter did not finish: the typesetting process stopped unexpectedly (Aborted)';
const sentence = 'The river ran grey under the mill, and nobody in the village could say when it had last run clear. ';
const paragraph = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const scene = (paragraphs) => JSON.stringify({ type: 'doc', content: paragraphs.map(paragraph) });
const plain = (n) => Array.from({ length: n }, () => sentence.repeat(6).trim());

// Full book from the print view: the count of pages once it is done, or the error it shows. The run is
// waited for from here, so a slow one is not bound by one script's time.
const ALERT = `const alert = () => [...document.querySelectorAll('.print-error[role="alert"]')].find((a) => !a.dataset.testid);`;
async function fullBook(d, ms) {
  await d.run(`${PAGE_HELPERS} ${ALERT}
    await wait(() => button('Full book') && !button('Full book').disabled, 'Full book to be ready');
    const before = alert();
    button('Full book').click();
    await wait(() => button('Full book').disabled || (alert() && alert() !== before), 'the run to start');`);
  await d.waitFor(() => d.run(`${PAGE_HELPERS} return !button('Full book').disabled;`), 'the Full book run to end', ms);
  return d.run(`${PAGE_HELPERS} ${ALERT}
    const error = alert()?.querySelector('pre')?.textContent ?? null;
    const count = Number(/· (\\d+) pages ·/.exec(document.querySelector('[data-testid="print-header-line"]').textContent)?.[1] ?? 0);
    const first = error ? null : await wait(() => document.querySelector('img[alt="Page 1"]'), 'page 1');
    if (first) await first.decode();
    return { error, count, firstPage: first ? first.naturalWidth : 0 };`);
}

test('an abort in the typesetter is that job\'s error; the program goes on and the next job gets its pages', async (t) => {
  const dir = await makeDataDir();
  const d = await launchDesktop(dir);
  let quit = false;
  try {
    const pid = await d.invoke('test_process_id');
    const answers = async () => {
      assert.equal(await d.invoke('test_process_id'), pid, 'the same program still answers');
      assert.equal(await d.invoke('plugin:app|name'), 'Tessalind');
    };

    await t.test('the fault switch: an abort after the first page, then a sound run', async () => {
      await createProject(d, 'The salt road', join(dir, 'Salt'));
      const chapters = ['Arrival', 'The mill'].map((title) => ({ title, scenes: [{ title, content: scene(plain(12)) }] }));
      await seedAndReload(d, chapters);
      await d.run(`${PAGE_HELPERS}
        await wait(() => document.querySelector('[data-testid="main-layout"]'), 'the main window after reload');
        button('Print Formatting').click();
        await wait(() => document.querySelector('img[alt="Sample page 1"]'), 'the live sample');`);
      await d.invoke('test_typesetter_fault', { fault: 'abortAfterPage' });
      const failed = await fullBook(d, 60000);
      assert.equal(failed.error, ABORTED);
      await answers();
      const sound = await fullBook(d, 60000);
      assert.equal(sound.error, null);
      assert.ok(sound.count > 4, `${sound.count} pages`);
      assert.equal(sound.firstPage, 576, 'page 1 is drawn at 96 ppi');
    });

    await t.test('a scene of one letter and 64,000 combining marks: pages or a clear error, and the program answers', async () => {
      const marks = 'a' + '\u0301'.repeat(64000);
      const chapters = [{ title: 'Marks', scenes: [{ title: 'Marks', content: scene([sentence, marks, sentence]) }] }];
      await seedAndReload(d, chapters);
      await d.run(`${PAGE_HELPERS}
        await wait(() => document.querySelector('[data-testid="main-layout"]'), 'the main window after reload');
        button('Print Formatting').click();
        await wait(() => document.querySelector('[data-testid="print-panel"]'), 'the print view');`);
      const marked = await fullBook(d, 300000);
      if (marked.error !== null) assert.equal(marked.error, ABORTED);
      else assert.ok(marked.count >= 1 && marked.firstPage === 576, JSON.stringify(marked));
      await answers();
      // Whatever the marks did, the next job is sound.
      await seedAndReload(d, [{ title: 'After', scenes: [{ title: 'After', content: scene(plain(4)) }] }]);
      await d.run(`${PAGE_HELPERS}
        await wait(() => document.querySelector('[data-testid="main-layout"]'), 'the main window after reload');
        button('Print Formatting').click();
        await wait(() => document.querySelector('img[alt="Sample page 1"]'), 'the live sample');`);
      const after = await fullBook(d, 60000);
      assert.equal(after.error, null);
      assert.ok(after.count >= 1);
    });

    await t.test('no typesetting process outlives the program', async () => {
      const started = typesetters(pid);
      assert.ok(started.length >= 1, 'a spare waits for the next job');
      quit = true;
      await d.quit();
      await waitUntil(() => started.every((p) => !running(p)), 'the typesetting processes to end', 10000, 50);
    });
  } finally {
    if (!quit) await d.quit();
    await removeDataDir(dir);
  }
});
