import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { seededPage, storedRows } from '../lib/app.mjs';

const app = useServedInterface();

const doc = (...paragraphs) =>
  JSON.stringify({ type: 'doc', content: paragraphs.map((t) => ({ type: 'paragraph', content: [{ type: 'text', text: t }] })) });

const storedScenes = async (page) => Object.fromEntries((await storedRows(page, 'scenes')).map((s) => [s.title.split(' ')[0], s]));

const freshPage = () =>
  seededPage(app, [
    { title: 'One', scenes: [{ title: 'Dawn', content: doc('The lantern swung.', 'A lanterns shop.'), wordCount: 6 }] },
    { title: 'Two', scenes: [{ title: 'Dusk lantern, lantern', synopsis: 'A lantern.', content: doc('Her lantern, his lantern.'), wordCount: 4 }] },
  ]);

/** Opens the Search view and searches the manuscript for `query`. */
async function search(page, query) {
  await page.getByRole('button', { name: 'Search', exact: true }).first().click();
  const field = page.getByLabel('Find in manuscript');
  await field.fill(query);
  await field.press('Enter');
}

describe('search and replace', { concurrency: false }, () => {
  test('replace all counts every match it replaced (a title and synopsis of one scene among them), takes the typing still waiting in the editor, inserts the text as typed, and undoes', async () => {
    const page = await freshPage();
    try {
      await search(page, 'lantern');
      await page.getByTestId('search-count').getByText('6 in 2 places').waitFor();
      // Choosing a snippet of the other scene opens it with its occurrence marked as the active one.
      await page.locator('.search-snippet').nth(2).click();
      await page.locator('.search-hit.is-active').getByText('lantern').waitFor();
      assert.equal(await page.locator('.search-hit').count(), 2);
      await page.locator('.search-snippet').first().click();
      await page.getByRole('textbox', { name: 'Text' }).getByText('The lantern swung.').waitFor();
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      await page.getByLabel('Replace with').fill('$& lamp');

      // Typing that has not been saved yet goes in with the replace.
      const text = page.getByRole('textbox', { name: 'Text' });
      await text.click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' Another lantern.');
      await page.getByRole('button', { name: /^Replace all/ }).click();
      const dialog = page.getByRole('dialog', { name: 'Replace everywhere?' });
      await dialog.getByText('7 matches across 2 places will become "$& lamp". You can undo this.').waitFor();
      await dialog.getByRole('button', { name: 'Confirm' }).click();
      await page.getByText('Replaced 7 in 2 places.').waitFor();

      const after = await storedScenes(page);
      assert.match(after.Dawn.content, /The \$& lamp swung\./);
      assert.match(after.Dawn.content, /A lanterns shop\. Another \$& lamp\./);
      assert.match(after.Dusk.content, /Her \$& lamp, his \$& lamp\./);
      assert.equal(after.Dusk.title, 'Dusk $& lamp, $& lamp');
      assert.equal(after.Dusk.synopsis, 'A $& lamp.');
      await text.getByText('Another $& lamp.', { exact: false }).waitFor();

      await page.getByRole('button', { name: 'Undo (Ctrl+Z)' }).click();
      await page.getByText('Undid replacing 7 matches').waitFor();
      const undone = await storedScenes(page);
      assert.match(undone.Dawn.content, /The lantern swung\./);
      assert.match(undone.Dawn.content, /Another lantern\./);
      assert.equal(undone.Dusk.title, 'Dusk lantern, lantern');
      assert.equal(undone.Dusk.synopsis, 'A lantern.');
      assert.match(undone.Dusk.content, /Her lantern, his lantern\./);
      await text.getByText('Another lantern.', { exact: false }).waitFor();
    } finally {
      await page.close();
    }
  });

  test('undo of a replace leaves alone a scene written to since', async () => {
    const page = await freshPage();
    try {
      await search(page, 'lantern');
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      await page.getByLabel('Replace with').fill('lamp');
      await page.getByRole('button', { name: /^Replace all/ }).click();
      await page.getByRole('dialog', { name: 'Replace everywhere?' }).getByRole('button', { name: 'Confirm' }).click();
      await page.getByText('Replaced 6 in 2 places.').waitFor();

      const text = page.getByRole('textbox', { name: 'Text' });
      await text.click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' Newer words.');
      // Undo from outside the editor, before the editor's own save has run.
      await page.getByRole('button', { name: 'Undo (Ctrl+Z)' }).click();
      await page.getByText(/Could not undo replacing 6 matches/).waitFor();
      const rows = await storedScenes(page);
      assert.match(rows.Dawn.content, /Newer words\./);
      assert.match(rows.Dawn.content, /The lamp swung\./);
    } finally {
      await page.close();
    }
  });
  test('a long list of results is drawn as it scrolls, up to its hundred scenes', async () => {
    const scenes = Array.from({ length: 120 }, (_, i) => ({ title: `Scene ${i + 1}`, content: doc(`The lantern ${i + 1}.`), wordCount: 3 }));
    const page = await seededPage(app, [{ title: 'Long', scenes }]);
    try {
      await search(page, 'lantern');
      await page.getByText('and 20 more scenes — narrow the search to see them').waitFor();
      const results = page.locator('.search-result');
      assert.equal(await results.count(), 15);
      // Scrolling to the last one drawn brings the next ones, until the hundredth.
      for (let shown = 15; shown < 100; shown = await results.count()) {
        await results.last().scrollIntoViewIfNeeded();
        await page.waitForFunction((n) => document.querySelectorAll('.search-result').length > n, shown);
      }
      assert.equal(await results.count(), 100);
      await results.last().getByText('Scene 100', { exact: true }).waitFor();
    } finally {
      await page.close();
    }
  });
});
