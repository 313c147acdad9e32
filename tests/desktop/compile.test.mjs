import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { clickIn, createProject, patchFirstSceneAndReload } from '../lib/desktop-project.mjs';

const interfaceRequire = createRequire(new URL('../../interface/package.json', import.meta.url));
const mammoth = interfaceRequire('mammoth');

test('the Compile view writes a Word file where the save dialog says', async () => {
  const dir = await makeDataDir();
  const work = join(dir, 'work');
  mkdirSync(work);
  const d = await launchDesktop(dir);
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
