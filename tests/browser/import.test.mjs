// Importing a manuscript in the desktop program (fake host): a Markdown file becomes a provisional project
// to arrange, Discard throws it away, and a file that cannot be read (or unpacks to far too much) leaves
// nothing behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { emptyStore } from '../lib/app.mjs';
import { zipOf } from '../lib/zip.mjs';

const app = useServedInterface();

const manuscript = `# The Salt Road

*by Mara Quill*

## Departure

The caravan left before dawn, with the salt packed tight in its sacks and the camels complaining.

* * *

By noon the dunes had swallowed the last sight of the town.

* * *

Night came cold.

## Arrival

They reached the oasis on the ninth day.
`;

test('a Markdown manuscript is arranged as a provisional project, and Discard throws it away', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    const path = join(fake.root, 'salt-road.md');
    await writeFile(path, manuscript);
    fake.answerNextDialog(path);
    await page.getByTestId('start-screen').getByRole('button', { name: 'Import a manuscript (.docx, .md)' }).click();

    const dialog = page.getByRole('dialog', { name: 'Arrange it, then import' });
    await dialog.getByText('came through as 2 chapters and 4 scenes.').waitFor();
    await dialog.getByRole('button', { name: 'Start arranging' }).click();
    await page.getByText('Arranging an import').waitFor();
    await page.getByText('— 2 chapters, 4 scenes. Not saved yet.').waitFor();

    // One scene for each stretch between the breaks.
    const binder = page.getByTestId('main-layout');
    const scenes = await binder.getByRole('textbox', { name: 'Scene title' }).evaluateAll((els) => els.map((e) => e.value));
    assert.deepEqual(scenes, ['Scene 1', 'Scene 2', 'Scene 3', 'Scene 1']);
    await binder.getByRole('button', { name: 'The Salt Road' }).waitFor();

    // A second import waits for this one to be finished.
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Import a manuscript (.docx, .md)…' }).click();
    await page.getByTestId('notice').getByText('Finish the import you are arranging first', { exact: false }).waitFor();

    await page.getByRole('button', { name: 'Discard' }).click();
    const confirm = page.getByRole('dialog', { name: 'Discard this import?' });
    await confirm.getByText('The 2 chapters, 4 scenes you have arranged here will be gone', { exact: false }).waitFor();
    await confirm.getByRole('button', { name: 'Confirm' }).click();
    await page.getByTestId('notice').getByText('Import discarded.').waitFor();
    const titles = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const req = indexedDB.open('novel-app');
          req.onsuccess = () => {
            const all = req.result.transaction('projects').objectStore('projects').getAll();
            all.onsuccess = () => resolve(all.result.map((p) => p.title));
          };
        }),
    );
    assert.ok(!titles.includes('The Salt Road'), `projects left: ${titles}`);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});

test('a file that is not a Word document is refused with a clear message and makes no project', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    await page.locator('[data-testid=start-screen], [data-testid=main-layout]').first().waitFor();
    const before = await page.evaluate(() => localStorage.getItem('novel-app:projectId'));
    const path = join(fake.root, 'broken.docx');
    await writeFile(path, 'this is not a zip file at all');
    fake.answerNextDialog(path);
    if (await page.getByTestId('start-screen').count()) await page.getByRole('button', { name: 'Import a manuscript (.docx, .md)' }).click();
    else {
      await page.getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('button', { name: 'Import a manuscript (.docx, .md)…' }).click();
    }
    await page.getByTestId('notice').getByText('That file could not be read: it is not a Word document (.docx).').waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('novel-app:projectId')), before);
    assert.equal(await page.getByText('Arranging an import').count(), 0);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});

test('a Word manuscript is read off the page, and a lone surrogate in it comes in as U+FFFD', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    const para = (text, style = '') => `<w:p>${style && `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>`}<w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
    const xml = `<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${para('Departure', 'Heading1')}${para('Half &#xD800; a pair.')}</w:body></w:document>`;
    const path = join(fake.root, 'salt-road.docx');
    await writeFile(path, zipOf('word/document.xml', Buffer.from(xml)));
    fake.answerNextDialog(path);
    await page.getByTestId('start-screen').getByRole('button', { name: 'Import a manuscript (.docx, .md)' }).click();
    const dialog = page.getByRole('dialog', { name: 'Arrange it, then import' });
    await dialog.getByText('came through as 1 chapter and 1 scene.').waitFor();
    await dialog.getByRole('button', { name: 'Start arranging' }).click();
    await page.getByTestId('main-layout').getByRole('textbox', { name: 'Scene title' }).first().click();
    await page.locator('.ProseMirror').getByText('Half \ufffd a pair.').waitFor();
  } finally {
    await page.close();
    await fake.cleanup();
  }
});

const projectCount = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const all = req.result.transaction('projects').objectStore('projects').count();
          all.onsuccess = () => resolve(all.result);
        };
      }),
  );

test('a Word file that unpacks to far more than any manuscript is refused while the page keeps answering, and makes no project', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    // From an empty store, whatever the tests before kept, so the start screen offers the import.
    await emptyStore(page);
    await page.getByTestId('start-screen').waitFor();
    const before = await projectCount(page);
    const path = join(fake.root, 'bomb.docx');
    const bomb = zipOf('word/document.xml', Buffer.alloc(300 * 1024 * 1024));
    assert.ok(bomb.length < 1_000_000, `the bomb is ${bomb.length} bytes`);
    await writeFile(path, bomb);
    fake.answerNextDialog(path);
    // The page's own timer keeps firing while the file is unpacked.
    await page.evaluate(() => {
      window.ticks = 0;
      setInterval(() => window.ticks++, 10);
    });
    await page.getByRole('button', { name: 'Import a manuscript (.docx, .md)' }).click();
    const ticksAtStart = await page.evaluate(() => window.ticks);
    await page.getByTestId('notice').getByText('That file could not be read: it unpacks to more than 100 MB, far more than any manuscript', { exact: false }).waitFor();
    assert.ok((await page.evaluate(() => window.ticks)) > ticksAtStart);
    assert.equal(await projectCount(page), before);
    assert.equal(await page.getByText('Arranging an import').count(), 0);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});

