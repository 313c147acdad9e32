import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { seededPage, storedRows } from '../lib/app.mjs';

const app = useServedInterface();

const doc = (text) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

const storedScenes = async (page) => {
  const title = new Map((await storedRows(page, 'chapters')).map((c) => [c.id, c.title]));
  return (await storedRows(page, 'scenes')).map((s) => ({ ...s, chapter: title.get(s.chapterId) })).sort((a, b) => a.order - b.order);
};

const freshPage = () =>
  seededPage(app, [
    { title: 'One', scenes: [{ title: 'Arrival', content: doc('a b'), wordCount: 2 }, { title: 'Market', content: doc('c'), wordCount: 1 }] },
    { title: 'Two', scenes: [{ title: 'Harbour', content: doc('d e f'), wordCount: 3 }] },
  ]);

/** Selects a scene in the binder by its title. */
async function openScene(page, title) {
  const titles = page.getByLabel('Scene title');
  const at = await titles.evaluateAll((els, t) => els.findIndex((e) => e.value === t), title);
  await titles.nth(at).click();
}

async function drag(page, from, to) {
  const a = await from.boundingBox();
  const b = await to.boundingBox();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2 + 10, a.y + a.height / 2 + 10, { steps: 4 });
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 12 });
  await page.mouse.up();
}

describe('corkboard and outline', { concurrency: false }, () => {
  test('a card dragged onto another chapter moves the scene there in the binder', async () => {
    const page = await freshPage();
    try {
      await page.getByRole('button', { name: 'Corkboard' }).click();
      const board = page.getByTestId('corkboard');
      const market = board.getByTestId('card').filter({ hasText: 'Market' });
      await market.hover();
      const handle = board.locator('.sortable-row').filter({ hasText: 'Market' }).getByRole('button', { name: 'Reorder' });
      await drag(page, handle, board.getByTestId('card').filter({ hasText: 'Harbour' }));
      await page.waitForFunction(() =>
        [...(document.querySelectorAll('.binder-chapter')[1]?.querySelectorAll('.binder-scene-title') ?? [])].some((e) => e.value === 'Market'),
      );
      const rows = await storedScenes(page);
      const market2 = rows.find((s) => s.title === 'Market');
      assert.equal(market2.chapter, 'Two');
      // Dropped on the card of a scene below it from another chapter: it takes that card's place.
      assert.deepEqual(rows.filter((s) => s.chapter === 'Two').map((s) => s.title), ['Market', 'Harbour']);
      // Moving is one undoable step.
      await page.getByRole('button', { name: 'Undo (Ctrl+Z)' }).click();
      await page.getByText('Undid moving a scene').waitFor();
      assert.equal((await storedScenes(page)).find((s) => s.title === 'Market').chapter, 'One');

      // In the outline a chapter row dragged onto the one above it takes its place.
      await page.getByRole('button', { name: 'Outline' }).click();
      const outline = page.getByTestId('outline');
      const two = outline.locator('.sortable-row').filter({ has: page.locator('.outline-chapter', { hasText: 'Two' }) });
      await two.hover();
      await drag(page, two.getByRole('button', { name: 'Reorder' }), outline.locator('.outline-chapter', { hasText: 'One' }));
      await outline.locator('.outline-chapter').first().getByText('Two').waitFor();
      const order = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const req = indexedDB.open('novel-app');
            req.onsuccess = () => {
              const all = req.result.transaction('chapters').objectStore('chapters').getAll();
              all.onsuccess = () => resolve(all.result.sort((a, b) => a.order - b.order).map((c) => c.title));
            };
          }),
      );
      assert.deepEqual(order, ['Two', 'One']);
    } finally {
      await page.close();
    }
  });

  test('a field made in the inspector sorts and filters the outline', async () => {
    const page = await freshPage();
    try {
      const days = { Arrival: 'Day 10', Market: 'Day 2' };
      for (const [title, day] of Object.entries(days)) {
        await openScene(page, title);
        if (title === 'Arrival') {
          await page.getByRole('button', { name: 'Add a field' }).click();
          const dialog = page.getByRole('dialog', { name: 'Add a field' });
          await dialog.getByRole('button', { name: 'Add field' }).click();
          await dialog.getByText('Give the field a name first.').waitFor();
          await dialog.getByPlaceholder('Story day').fill('Story day');
          await dialog.getByPlaceholder('Day 3').fill(day);
          await dialog.getByPlaceholder('Day 3').press('Enter');
          await page.getByLabel('Story day').and(page.locator('input')).waitFor();
        } else {
          await page.getByLabel('Story day').fill(day);
        }
      }
      // Only a scene below another in its chapter can be merged into it.
      assert.equal(await page.getByRole('button', { name: 'Merge into the scene above' }).count(), 1);
      await openScene(page, 'Harbour');
      await page.locator('.scene-inspector h3', { hasText: 'Harbour' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Merge into the scene above' }).count(), 0);
      await page.getByLabel('Point of view').fill('Anna');
      await page.getByLabel('Point of view').press('Enter');

      await page.getByRole('button', { name: 'Outline' }).click();
      const outline = page.getByTestId('outline');
      const titles = () => outline.getByTestId('outline-scene').locator('.outline-title > span:nth-child(2)').allTextContents();
      await outline.getByTestId('outline-scene').filter({ hasText: 'Day 2' }).waitFor();
      await outline.getByTitle('Sort by Story day').click();
      await outline.getByLabel('What the sort covers').selectOption('book');
      await outline.getByText('Scene and chapter').waitFor();
      assert.deepEqual(await titles(), ['Market', 'Arrival', 'Harbour']);
      await outline.getByTitle('Sort by Story day').click();
      assert.deepEqual(await titles(), ['Arrival', 'Market', 'Harbour']);

      await outline.getByLabel('Field to filter by').selectOption({ label: 'Point of view' });
      await outline.getByLabel('Value to filter by').selectOption('Anna');
      assert.deepEqual(await titles(), ['Harbour']);
      await outline.getByRole('button', { name: 'Manual order' }).click();
      // Chapter rows stay while the filter hides their scenes.
      assert.equal(await outline.locator('.outline-chapter').count(), 2);
      assert.deepEqual(await titles(), ['Harbour']);

      // Project settings: a changed type is asked about first; deleting the field clears it from every scene.
      await page.locator('.project-title').click();
      await page.getByRole('menuitem', { name: 'Project settings' }).click();
      // The scene fields stand after the cover and before the parts and closing the project.
      const sections = await page.locator('.project-panel').evaluate((panel) =>
        [panel.querySelector('[data-testid="cover"]'), panel.querySelector('.field-settings'), panel.querySelector('.project-parts'), panel.querySelector('.close-project')].map(
          (el) => (el ? [...panel.querySelectorAll('*')].indexOf(el) : -1),
        ),
      );
      assert.ok(sections.every((at, i) => at >= 0 && (i === 0 || at > sections[i - 1])), `order ${sections}`);
      await page.getByLabel('Field type').selectOption('checkbox');
      const ask = page.getByRole('dialog', { name: 'Change “Story day” to a tick box?' });
      await ask.getByText('The values scenes already hold for it may stop making sense.').waitFor();
      await ask.getByRole('button', { name: 'Cancel' }).click();
      assert.equal(await page.getByLabel('Field type').inputValue(), 'text');
      await page.getByRole('button', { name: 'Delete Story day' }).click();
      await page.getByRole('dialog', { name: 'Delete “Story day”?' }).getByRole('button', { name: 'Confirm' }).click();
      await page.getByText('None yet. Add one from the scene panel', { exact: false }).waitFor();
      await page.waitForFunction(() => !document.querySelector('.outline-head-btn.field'));
      const rows = await storedScenes(page);
      assert.ok(rows.every((s) => Object.keys(s.fields ?? {}).length === 0));
    } finally {
      await page.close();
    }
  });
});
