// Importing manuscripts in the real desktop window: a Word file that unpacks to far more than any
// manuscript (a zip bomb) is refused and leaves no project, while the page goes on answering; a Word file
// holding a lone surrogate comes in with U+FFFD in its place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { zipOf } from '../lib/zip.mjs';

const projectCount = `return await new Promise((resolve) => {
  const req = indexedDB.open('novel-app');
  req.onsuccess = () => { const all = req.result.transaction('projects').objectStore('projects').count(); all.onsuccess = () => resolve(all.result); };
});`;

async function importFile(d, path) {
  await d.invoke('test_queue_dialog_answer', { answer: path });
  await d.run(
    `[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Import a manuscript (.docx, .md)').click();`,
  );
}

test('a Word zip bomb is refused with no project made, and a lone surrogate comes in as U+FFFD', async () => {
  const dir = await makeDataDir();
  try {
    const d = await launchDesktop(dir);
    try {
      await d.waitFor(() => d.run(`return !!document.querySelector('[data-testid="start-screen"]');`), 'the start screen', 20000);
      const before = await d.run(projectCount);

      const bomb = join(dir, 'bomb.docx');
      writeFileSync(bomb, zipOf('word/document.xml', Buffer.alloc(300 * 1024 * 1024)));
      await d.run(`window.ticks = 0; setInterval(() => window.ticks++, 10);`);
      await importFile(d, bomb);
      const ticksAtStart = await d.run(`return window.ticks;`);
      await d.waitFor(
        () => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent.includes('it unpacks to more than 100 MB');`),
        'the refusal',
        60000,
      );
      assert.ok((await d.run(`return window.ticks;`)) > ticksAtStart, 'the page kept answering');
      assert.equal(await d.run(projectCount), before);

      const para = (text, style = '') =>
        `<w:p>${style && `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>`}<w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
      const xml = `<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${para('Departure', 'Heading1')}${para('Half &#xD800; a pair.')}</w:body></w:document>`;
      const docx = join(dir, 'half.docx');
      writeFileSync(docx, zipOf('word/document.xml', Buffer.from(xml)));
      await importFile(d, docx);
      await d.waitFor(() => d.run(`return document.body.textContent.includes('came through as 1 chapter and 1 scene.');`), 'the arranging dialog', 30000);
      await d.waitFor(() => d.run(`return document.querySelector('.ProseMirror')?.textContent.includes('Half \\ufffd a pair.');`), 'the text', 30000);
    } finally {
      await d.quit();
    }
  } finally {
    await removeDataDir(dir);
  }
});
