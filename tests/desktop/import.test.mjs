// Importing manuscripts in the real desktop window: a Word file that unpacks to far more than any
// manuscript (a zip bomb) is refused and leaves no project, while the page goes on answering; a Word file
// holding a lone surrogate comes in with U+FFFD in its place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32, deflateRawSync } from 'node:zlib';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';

/** A Word package of one part, `name`, holding `data`. */
function zipOf(name, data) {
  const packed = deflateRawSync(data, { level: 9 });
  const crc = crc32(data);
  const file = Buffer.from(name);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt16LE(8, 8);
  local.writeUInt32LE(crc, 14);
  local.writeUInt32LE(packed.length, 18);
  local.writeUInt32LE(data.length, 22);
  local.writeUInt16LE(file.length, 26);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt16LE(8, 10);
  central.writeUInt32LE(crc, 16);
  central.writeUInt32LE(packed.length, 20);
  central.writeUInt32LE(data.length, 24);
  central.writeUInt16LE(file.length, 28);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(central.length + file.length, 12);
  end.writeUInt32LE(local.length + file.length + packed.length, 16);
  return Buffer.concat([local, file, packed, central, file, end]);
}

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
