// The print road in the desktop program with the real typesetter: the live sample, the whole book,
// and Export PDF to a file that a PDF checker accepts, with no job folder left behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { createProject, PAGE_HELPERS, seedAndReload } from '../lib/desktop-project.mjs';

const sentence = 'The river ran grey under the mill, and nobody in the village could say when it had last run clear. ';
const scene = (n) =>
  JSON.stringify({
    type: 'doc',
    content: Array.from({ length: n }, () => ({ type: 'paragraph', content: [{ type: 'text', text: sentence.repeat(6).trim() }] })),
  });
const chapters = ['Arrival', 'The mill', 'Departure'].map((title) => ({ title, scenes: [{ title, content: scene(12) }, { title: `${title}, later`, content: scene(8) }] }));

test('the print view in the desktop program: sample, full book and a PDF that passes qpdf', async () => {
  const dir = await makeDataDir();
  // The program's temporary folder is the test's own, so job folders of other programs never count.
  const temp = join(dir, 'tmp');
  mkdirSync(temp);
  const savedTmp = process.env.TMPDIR;
  process.env.TMPDIR = temp;
  const d = await launchDesktop(dir);
  process.env.TMPDIR = savedTmp;
  try {
    assert.equal(await d.invoke('plugin:path|resolve_directory', { directory: 'Temp' }), temp);
    await createProject(d, 'The salt road', join(dir, 'Salt'));
    await seedAndReload(d, chapters);

    const sample = await d.run(`${PAGE_HELPERS}
      await wait(() => document.querySelector('[data-testid="main-layout"]'), 'the main window after reload');
      button('Print Formatting').click();
      const img = await wait(() => document.querySelector('img[alt="Sample page 1"]'), 'the live sample');
      await img.decode();
      return { width: img.naturalWidth, height: img.naturalHeight };`);
    // A 6 x 9 inch page at 96 pixels per inch.
    assert.deepEqual(sample, { width: 576, height: 864 });

    const full = await d.run(`${PAGE_HELPERS}
      button('Full book').click();
      await wait(() => button('Spreads'), 'the whole book', 60000);
      const line = document.querySelector('[data-testid="print-header-line"]').textContent;
      const first = await wait(() => document.querySelector('img[alt="Page 1"]'), 'page 1');
      // The list holds the pages near the view; its end shows the last page.
      const scroller = document.querySelector('.print-scroll');
      scroller.scrollTo({ top: scroller.scrollHeight });
      const count = /· (\\d+) pages ·/.exec(line)?.[1];
      const last = await wait(() => document.querySelector('img[alt="Page ' + count + '"]'), 'the last page');
      // A page out of the list lets its picture go with it, not once its element is collected.
      await wait(() => !first.isConnected, 'page 1 to leave the list');
      return { line, last: last.alt, firstKept: first.getAttribute('src') };`);
    const pages = Number(/ · (\d+) pages · /.exec(full.line)?.[1]);
    assert.ok(pages > 6, full.line);
    assert.equal(full.last, `Page ${pages}`);
    assert.equal(full.firstKept, null);

    const out = join(dir, 'The salt road.pdf');
    await d.invoke('test_queue_dialog_answer', { answer: out });
    const notice = await d.run(`${PAGE_HELPERS}
      button('Export PDF').click();
      const n = await wait(() => document.querySelector('[data-testid="notice"]'), 'the export notice', 60000);
      return n.textContent;`);
    assert.equal(notice, `Exported to ${out}`);
    execFileSync('qpdf', ['--check', out], { stdio: 'pipe' });
    assert.equal(Number(execFileSync('qpdf', ['--show-npages', out]).toString()), pages);
    // The full book's pages stay in its job folder while they are listed; leaving the view lets them go.
    await d.run(`${PAGE_HELPERS}
      button('Manuscript').click();
      await wait(() => !document.querySelector('[data-testid="print-panel"]'), 'the print view to close');`);
    await d.waitFor(async () => readdirSync(temp).filter((n) => n.startsWith('tessalind-print-')).length === 0, 'every job folder to go');
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
