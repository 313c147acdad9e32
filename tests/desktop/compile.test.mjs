import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';

const interfaceRequire = createRequire(new URL('../../interface/package.json', import.meta.url));
const mammoth = interfaceRequire('mammoth');

// Clicks the first element matching a selector whose text or label is the one given.
const clickScript = `
  const [selector, name] = args;
  const deadline = Date.now() + 10000;
  for (;;) {
    const el = [...document.querySelectorAll(selector)].find((e) => !e.disabled && (e.getAttribute('aria-label') === name || e.textContent.trim() === name));
    if (el) { el.click(); return; }
    if (Date.now() > deadline) throw new Error('nothing to click: ' + name);
    await new Promise((r) => setTimeout(r, 50));
  }`;

test('the Compile view writes a Word file where the save dialog says', async () => {
  const dir = await makeDataDir();
  const work = join(dir, 'work');
  mkdirSync(work);
  const d = await launchDesktop(dir);
  const click = (selector, name) => d.run(clickScript, selector, name);
  try {
    await click('button', 'New project');
    await d.run(`
      const deadline = Date.now() + 10000;
      let field;
      while (!(field = document.querySelector('[role="dialog"] input'))) {
        if (Date.now() > deadline) throw new Error('no title field');
        await new Promise((r) => setTimeout(r, 50));
      }
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'The Salt Road');
      field.dispatchEvent(new Event('input', { bubbles: true }));`);
    await click('[role="dialog"] button', 'Create');
    await d.waitFor(() => d.run(`return !!document.querySelector('[data-testid="main-layout"]')`), 'the main layout');
    // The first scene gets some text behind the interface's back, then the page starts again.
    await d.run(`
      const content = JSON.stringify({ type: 'doc', content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'The tide was ' }, { type: 'text', text: 'out', marks: [{ type: 'italic' }] }, { type: 'text', text: '.' }] },
        { type: 'horizontalRule' },
        { type: 'paragraph', content: [{ type: 'text', text: 'They waited.' }] }] });
      await new Promise((resolve, reject) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const tx = req.result.transaction('scenes', 'readwrite');
          const all = tx.objectStore('scenes').getAll();
          all.onsuccess = () => tx.objectStore('scenes').put({ ...all.result[0], content, wordCount: 6, status: 'drafting' });
          tx.oncomplete = () => { req.result.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
        req.onerror = () => reject(req.error);
      });
      setTimeout(() => location.reload(), 0);`);
    await d.waitFor(() => d.run(`return !!document.querySelector('[data-testid="main-layout"]')`), 'the main layout again');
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
