// The Spelling panel over a seeded book: stepping through a word's occurrences, replacing with the writer's
// capitals kept, and a word allowed for the book staying allowed after a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { ensureProject, seedManuscript } from '../lib/app.mjs';

const app = useServedInterface();

const doc = (...paragraphs) =>
  JSON.stringify({ type: 'doc', content: paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });

test('a word flagged four times steps through its occurrences while numbers with letters are left alone; allowing one keeps it allowed', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    await ensureProject(page, 'Spelling book');
    await seedManuscript(page, [
      {
        title: 'One',
        scenes: [
          { title: 'First', content: doc('Teh cat sat by teh door.', 'Then teh wind came in with the quiet of Zarnoth.', 'It was the 13th, the 2nd bell of the 1990s.'), wordCount: 18 },
          { title: 'Second', content: doc('At last teh rain stopped for Zarnoth.'), wordCount: 7 },
        ],
      },
    ]);
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    await page.getByRole('button', { name: 'Spelling', exact: true }).click();
    const panel = page.locator('.spelling-panel');
    await panel.getByRole('button', { name: 'Check spelling' }).click();
    await panel.getByText(/^30 words checked · 2 to look at$/).waitFor();

    // "Teh" four times: three in the first scene, then the one in the second, and round again.
    // Letters joined to digits (13th, 2nd, 1990s) are neither flagged nor counted as words.
    assert.equal(await panel.locator('.spelling-row').count(), 2);
    await panel.getByRole('button', { name: /^Teh\s*4$/ }).click();
    await panel.getByText('1 of 4').waitFor();
    const next = panel.getByRole('button', { name: 'Next occurrence' });
    const scenes = [];
    for (let i = 0; i < 4; i++) {
      scenes.push(await page.locator('.editor-title').textContent());
      await next.click();
    }
    assert.deepEqual(scenes, ['First', 'First', 'First', 'Second']);
    await panel.getByText('1 of 4').waitFor();
    await panel.getByRole('button', { name: 'Previous occurrence' }).click();
    await panel.getByText('4 of 4').waitFor();

    // The writer's own text replaces every occurrence, each keeping its own capitals, as one step.
    assert.ok((await panel.locator('.spelling-suggestions button').count()) > 0);
    await panel.getByLabel('Replace “Teh” with your own text').fill('the');
    await panel.getByLabel('Replace “Teh” with your own text').press('Enter');
    await page.getByTestId('notice').getByText('Replaced 4 occurrences.').waitFor();
    await page.locator('.prose-text').getByText('At last the rain stopped for Zarnoth.').waitFor();
    const texts = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const req = indexedDB.open('novel-app');
          req.onsuccess = () => {
            const all = req.result.transaction('scenes').objectStore('scenes').getAll();
            all.onsuccess = () => resolve(all.result.map((s) => s.content).join(' '));
          };
        }),
    );
    assert.match(texts, /The cat sat by the door\./);
    assert.doesNotMatch(texts, /teh/i);

    // Zarnoth is allowed for the book and stays so.
    await panel.getByRole('button', { name: /^Zarnoth\s*2$/ }).click();
    await panel.getByRole('button', { name: 'Always allow' }).click();
    await page.getByTestId('notice').getByText('Added “Zarnoth” to this book’s dictionary.').waitFor();
    await page.reload();
    await page.getByRole('button', { name: 'Spelling', exact: true }).click();
    await panel.getByText('This book’s words · 1').waitFor();
    await panel.getByRole('button', { name: 'Check spelling' }).click();
    await panel.getByText(/words checked · nothing to report$/).waitFor();
  } finally {
    await page.close();
  }
});
