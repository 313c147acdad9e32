import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { removeDataDir, launchWithWorkFolder } from '../lib/desktop.mjs';
import { clickIn, createProject, patchFirstSceneAndReload } from '../lib/desktop-project.mjs';

const interfaceRequire = createRequire(new URL('../../interface/package.json', import.meta.url));
const { unzipSync, strFromU8 } = interfaceRequire('fflate');

test('the ebook view shows the book with its fonts in the window and writes an EPUB where the save dialog says', async () => {
  const { dir, work, d } = await launchWithWorkFolder();
  const click = (selector, name) => clickIn(d, selector, name);
  try {
    await createProject(d, 'The Salt Road', join(dir, 'Salt'));
    const para = (t) => ({ type: 'paragraph', content: [{ type: 'text', text: t }] });
    const content = JSON.stringify({
      type: 'doc',
      content: [para('"Late again," she said.'), ...Array.from({ length: 30 }, (_, i) => para('Line ' + i + ' of the road, slow and grey and long, and nobody spoke.'))],
    });
    await patchFirstSceneAndReload(d, { content, wordCount: 400, status: 'drafting' });
    await click('nav button', 'Ebook Formatting');
    const frameDoc = `document.querySelector('iframe[title="Book preview"]')?.contentDocument`;
    await d.waitFor(() => d.run(`return ${frameDoc}?.querySelector('.initial')?.textContent === '“L'`), 'the book in the preview');
    // The look's faces come from the program's own /fonts/ folder.
    await d.waitFor(
      () => d.run(`const doc = ${frameDoc}; return doc.fonts.ready.then(() => [...doc.fonts].some((f) => f.family.replace(/"/g, '') === 'EB Garamond' && f.status === 'loaded'))`),
      'the EB Garamond face loaded in the preview',
    );

    await click('button', 'Read');
    await d.waitFor(() => d.run(`return Number(document.querySelector('iframe[title="Reader preview"]')?.dataset.pages) > 1`), 'the reader laid out in pages');
    await click('button', 'Next page');
    await d.waitFor(() => d.run(`return document.querySelector('iframe[title="Reader preview"]').dataset.page === '1'`), 'the next page');
    await click('button', 'Close the reader preview');

    const path = join(work, 'salt.epub');
    await d.invoke('test_queue_dialog_answer', { answer: path });
    await click('.ebook-head button', 'Export epub');
    const notice = await d.waitFor(() => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent`), 'the notice');
    assert.equal(notice.includes(`Exported to ${path}`), true, notice);
    const files = unzipSync(new Uint8Array(readFileSync(path)));
    assert.equal(Object.keys(files)[0], 'mimetype');
    assert.ok(files['OEBPS/fonts/eb-garamond-400-italic.woff2']);
    assert.match(strFromU8(files['OEBPS/style.css']), /^@font-face/);
    const jar = '/usr/share/java/epubcheck.jar';
    if (existsSync(jar)) {
      const out = await promisify(execFile)('java', ['-jar', jar, '--failonwarnings', path]).catch((e) => e);
      assert.match(`${out.stdout}${out.stderr}`, /No errors or warnings detected/);
    }
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
