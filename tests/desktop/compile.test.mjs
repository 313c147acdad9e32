import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { removeDataDir, launchWithWorkFolder } from '../lib/desktop.mjs';
import { makePng } from '../lib/png.mjs';
import { clickIn, createProject, patchFirstSceneAndReload } from '../lib/desktop-project.mjs';

const interfaceRequire = createRequire(new URL('../../interface/package.json', import.meta.url));
const mammoth = interfaceRequire('mammoth');

test('the Compile view writes a Word file where the save dialog says', async () => {
  const { dir, work, d } = await launchWithWorkFolder();
  const click = (selector, name) => clickIn(d, selector, name);
  try {
    await createProject(d, 'The Salt Road', join(dir, 'Salt'));
    // The first scene gets some text behind the interface's back, then the page starts again.
    const content = JSON.stringify({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'The tide was ' }, { type: 'text', text: 'out', marks: [{ type: 'italic' }] }, { type: 'text', text: '.' }] },
        { type: 'horizontalRule' },
        { type: 'paragraph', content: [{ type: 'text', text: 'They waited.' }] },
      ],
    });
    await patchFirstSceneAndReload(d, { content, wordCount: 6, status: 'drafting' });
    await click('nav button', 'Compile');
    await d.waitFor(() => d.run(`return document.querySelector('[data-testid="compile-markdown"]')?.textContent.includes('## Chapter 1')`), 'the Markdown');
    await click('[aria-label="Format"] button', 'Word');

    const path = join(work, 'salt.docx');
    await d.invoke('test_queue_dialog_answer', { answer: path });
    await click('.compile-head button', 'Compile');
    const notice = await d.waitFor(() => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent`), 'the notice');
    assert.match(notice, new RegExp(`Compiled to ${path.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
    assert.ok(existsSync(path));
    const { value: html } = await mammoth.convertToHtml({ buffer: readFileSync(path) });
    for (const part of ['<strong>The Salt Road</strong>', '<strong>Chapter 1</strong>', '<em>out</em>', '<p>#</p>', 'They waited.']) {
      assert.ok(html.includes(part), part);
    }

    // A cancelled dialog writes nothing and says only that the compile ran.
    await d.invoke('test_queue_dialog_answer', { answer: null });
    await click('.compile-head button', 'Compile');
    await d.waitFor(() => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent === 'Compiled.'`), 'the notice for a cancelled dialog');
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});

test('a Markdown export writes its pictures into images beside the file, where its links point', async () => {
  const { dir, work, d } = await launchWithWorkFolder();
  const click = (selector, name) => clickIn(d, selector, name);
  const name = 'a1b2c3d4-0000-4000-8000-00000000000a.png';
  const png = makePng(30, 20, () => [200, 40, 40, 255]);
  try {
    await createProject(d, 'The Salt Road', join(dir, 'Salt'));
    // The picture is kept in the database only, as a picture imported into a project without a folder.
    await d.run(
      `const [name, bytes] = args;
      await new Promise((resolve, reject) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const tx = req.result.transaction('images', 'readwrite');
          tx.objectStore('images').put({ projectId: localStorage.getItem('novel-app:projectId'), name, bytes: new Uint8Array(bytes), mime: 'image/png', addedAt: Date.now() });
          tx.oncomplete = () => { req.result.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
        req.onerror = () => reject(req.error);
      });`,
      name,
      [...png],
    );
    const content = JSON.stringify({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'The map:' }] },
        { type: 'bundleImage', attrs: { name, alt: 'The map', placement: 'half' } },
      ],
    });
    await patchFirstSceneAndReload(d, { content, wordCount: 2, status: 'drafting' });
    await click('nav button', 'Compile');
    await click('[aria-label="Format"] button', 'Markdown');
    await d.waitFor(() => d.run(`return document.querySelector('[data-testid="compile-markdown"]')?.textContent.includes('](images/')`), 'the Markdown');

    const path = join(work, 'salt.md');
    await d.invoke('test_queue_dialog_answer', { answer: path });
    await click('.compile-head button', 'Compile');
    await d.waitFor(() => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent?.startsWith('Compiled to')`), 'the notice');
    const markdown = readFileSync(path, 'utf8');
    const link = markdown.match(/!\[The map\]\((images\/[^)]+)\)/);
    assert.ok(link, markdown);
    assert.deepEqual([...readFileSync(join(work, link[1]))], [...png]);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
