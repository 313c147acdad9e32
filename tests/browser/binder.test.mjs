import { describe, test } from 'node:test';
import { pageSettled, waitUntil } from '../lib/wait.mjs';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { emptyPage, reloadShell, seedManuscript, storedRows } from '../lib/app.mjs';

const app = useServedInterface();

const doc = (...paragraphs) =>
  JSON.stringify({ type: 'doc', content: paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });

/** A fresh database with one project made from the start screen, then the given chapters seeded into it. */
async function freshPage(chapters, { author = 'Mara Quill' } = {}) {
  const page = await emptyPage(app);
  await page.getByTestId('start-screen').getByRole('button', { name: 'New project' }).click();
  const dialog = page.getByRole('dialog', { name: 'New project' });
  await dialog.getByLabel('Title').fill('The salt road');
  await dialog.getByLabel('Author').fill(author);
  await dialog.getByRole('button', { name: 'Create' }).click();
  await page.getByTestId('main-layout').waitFor();
  if (chapters) {
    await seedManuscript(page, chapters);
    await reloadShell(page);
  }
  return page;
}

const scene = (title, text = '') => ({ title, content: text ? doc(text) : '', wordCount: text ? text.split(' ').length : 0 });

/** Scene titles as the binder shows them, chapter by chapter; rows the filter leaves out are hidden. */
const binderTitles = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.binder-chapter')]
      .filter((c) => !c.closest('[hidden]'))
      .map((c) => ({
        chapter: c.querySelector('input[aria-label="Chapter title"]').value,
        scenes: [...c.querySelectorAll('input[aria-label="Scene title"]')].filter((i) => !i.closest('[hidden]')).map((i) => i.value),
      })),
  );
const shownSceneTitles = (page) => page.locator('input[aria-label="Scene title"]:visible');

/** Every scene row of the database. */
const storedScenes = (page) => storedRows(page, 'scenes');

const sceneRow = (page, title) => page.locator('.sortable-row', { has: page.locator(`input[aria-label="Scene title"][value="${title}"]`) });

/** Presses a scene's grip and moves the pointer in small steps to a point, then releases it there. */
async function dragScene(page, title, to) {
  const row = sceneRow(page, title);
  await row.hover();
  const grip = await row.getByRole('button', { name: 'Reorder' }).boundingBox();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2 + 6, { steps: 3 });
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await page.locator('.drag-card').waitFor();
  await page.mouse.up();
  await page.locator('.drag-card').waitFor({ state: 'detached' });
}

const centreOf = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

const undoButton = (page) => page.locator('button[title="Undo (Ctrl+Z)"], button[title="Nothing to undo"]');

describe('binder', { concurrency: false }, () => {
  test('dragging the third of three scenes onto the first gives 3, 1, 2 after a reload; a drop outside changes nothing', async () => {
    const page = await freshPage([{ title: 'Arrival', scenes: [scene('One'), scene('Two'), scene('Three')] }]);
    try {
      // Released over the editor, far from every row: nothing moves and nothing can be undone.
      await dragScene(page, 'Three', await centreOf(page.getByTestId('scene-editor')));
      assert.deepEqual((await binderTitles(page))[0].scenes, ['One', 'Two', 'Three']);
      assert.equal(await undoButton(page).getAttribute('title'), 'Nothing to undo');

      await dragScene(page, 'Three', await centreOf(sceneRow(page, 'One')));
      await page.waitForFunction(() => document.querySelector('.binder-chapter input[aria-label="Scene title"]')?.value === 'Three');
      await page.reload();
      await page.getByTestId('main-layout').waitFor();
      assert.deepEqual((await binderTitles(page))[0].scenes, ['Three', 'One', 'Two']);
      const stored = (await storedScenes(page)).sort((a, b) => a.order - b.order);
      assert.deepEqual(stored.map((s) => [s.title, s.order]), [['Three', 0], ['One', 1], ['Two', 2]]);
    } finally {
      await page.close();
    }
  });

  test('a scene dragged into another chapter lands at its end, both chapters numbered from 0, in one undo step', async () => {
    const page = await freshPage([
      { title: 'Arrival', scenes: [scene('One'), scene('Two'), scene('Three')] },
      { title: 'Departure', scenes: [scene('Four')] },
      { title: 'Empty', scenes: [] },
    ]);
    try {
      await dragScene(page, 'One', await centreOf(sceneRow(page, 'Four')));
      await page.waitForFunction(() => document.querySelectorAll('.binder-chapter')[1].querySelectorAll('input[aria-label="Scene title"]').length === 2);
      // Onto the empty chapter's area, which holds only its "New scene" button.
      const empty = page.locator('.binder-chapter').nth(2).getByTestId('chapter-zone');
      await dragScene(page, 'Two', await centreOf(empty));
      await page.waitForFunction(() => document.querySelectorAll('.binder-chapter')[2].querySelectorAll('input[aria-label="Scene title"]').length === 1);
      assert.deepEqual(await binderTitles(page), [
        { chapter: 'Arrival', scenes: ['Three'] },
        { chapter: 'Departure', scenes: ['One', 'Four'] },
        { chapter: 'Empty', scenes: ['Two'] },
      ]);
      const stored = await storedScenes(page);
      const orders = (title) => stored.filter((s) => s.chapterId === stored.find((x) => x.title === title).chapterId).map((s) => [s.title, s.order]).sort((a, b) => a[1] - b[1]);
      assert.deepEqual(orders('Three'), [['Three', 0]]);
      assert.deepEqual(orders('Four'), [['One', 0], ['Four', 1]]);

      await undoButton(page).click();
      await page.getByText('Undid moving a scene').waitFor();
      assert.deepEqual((await binderTitles(page)).map((c) => c.scenes), [['Two', 'Three'], ['One', 'Four'], []]);
    } finally {
      await page.close();
    }
  });

  test('the tree by keyboard: arrows go from title to title, and a grip moves its scene with Space and the arrows', async () => {
    const page = await freshPage([{ title: 'Arrival', scenes: [scene('One'), scene('Two'), scene('Three')] }]);
    try {
      await page.locator('input[aria-label="Chapter title"]').focus();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.evaluate(() => document.activeElement.value), 'Two');
      // Focusing a scene's title selects the scene.
      await page.locator('.binder-scene.selected input[value="Two"]').waitFor();

      await sceneRow(page, 'Three').getByRole('button', { name: 'Reorder' }).focus();
      await page.keyboard.press('Space');
      await page.locator('.drag-card').waitFor();
      // The drag measures the rows it can go over in an effect after the pick-up; an arrow before that is lost.
      await pageSettled(page);
      // Each arrow takes the scene over the row above, which is ringed.
      await page.keyboard.press('ArrowUp');
      await page.locator('.sortable-row.over input[value="Two"]').waitFor();
      await page.keyboard.press('ArrowUp');
      await page.locator('.sortable-row.over input[value="One"]').waitFor();
      await page.keyboard.press('Space');
      await page.waitForFunction(() => document.querySelector('.binder-chapter input[aria-label="Scene title"]')?.value === 'Three');
      assert.deepEqual((await binderTitles(page))[0].scenes, ['Three', 'One', 'Two']);
    } finally {
      await page.close();
    }
  });

  test('a folded chapter stays folded after a reload, and picking its scene in the jump list unfolds it', async () => {
    const page = await freshPage([
      { title: 'Arrival', scenes: [scene('One', 'a b c')] },
      { title: 'Departure', scenes: [scene('Two', 'd e'), scene('Three', 'f g h i')] },
    ]);
    try {
      const departure = page.locator('.binder-chapter').nth(1);
      await departure.getByRole('button', { name: 'Collapse chapter' }).click();
      await departure.getByText('2 scenes · 6 words').waitFor();
      await page.reload();
      await page.getByTestId('main-layout').waitFor();
      await departure.getByText('2 scenes · 6 words').waitFor();
      assert.equal(await departure.getByRole('button', { name: 'Expand chapter' }).count(), 1);
      assert.equal(await departure.locator('input[aria-label="Scene title"]').count(), 0);

      await page.getByRole('button', { name: 'Jump' }).click();
      await page.getByRole('dialog', { name: 'Jump to a chapter or scene' }).getByRole('button', { name: 'Three' }).click();
      await departure.locator('input[aria-label="Scene title"][value="Three"]').waitFor();
      assert.equal(await departure.locator('.binder-scene.selected input').inputValue(), 'Three');
      assert.deepEqual(await page.evaluate(() => localStorage.getItem('novel-app:collapsedChapters')), '[]');
    } finally {
      await page.close();
    }
  });

  test('filtering by a scene title shows only that scene under its chapter, and "Nothing by that name." otherwise', async () => {
    const page = await freshPage([
      { title: 'Arrival', scenes: [scene('Harbour'), scene('Market')] },
      { title: 'Departure', scenes: [scene('Ship')] },
    ]);
    try {
      const filter = page.getByLabel('Filter the manuscript by name');
      await filter.fill('mark');
      await page.waitForFunction(() => [...document.querySelectorAll('input[aria-label="Scene title"]')].filter((i) => !i.closest('[hidden]')).length === 1);
      assert.deepEqual(await binderTitles(page), [{ chapter: 'Arrival', scenes: ['Market'] }]);
      // Renaming the shown scene away from the filter keeps it until the field is left.
      const title = shownSceneTitles(page);
      await title.fill('Square');
      await waitUntil(async () => (await storedScenes(page)).some((r) => r.title === 'Square'), 'the new title stored');
      assert.equal(await shownSceneTitles(page).count(), 1);
      await title.press('Enter');
      await page.getByText('Nothing by that name.').waitFor();
      await filter.press('Escape');
      assert.equal(await filter.inputValue(), '');
      assert.equal(await shownSceneTitles(page).count(), 3);
    } finally {
      await page.close();
    }
  });

  test('a copyright page gets the year and the author, and its kind shows in the inspector', async () => {
    const page = await freshPage();
    try {
      await page.getByRole('button', { name: 'Front matter' }).click();
      await page.getByRole('menuitem', { name: 'Copyright' }).click();
      const text = page.getByRole('textbox', { name: 'Text' });
      await text.getByText(`Copyright © ${new Date().getFullYear()} Mara Quill`).waitFor();
      await text.getByText('The salt road').waitFor();
      await text.getByText('ISBN 000-0-0000000-0-0').waitFor();
      assert.equal(await page.getByLabel('Page title').inputValue(), 'Copyright');
      assert.equal(await page.getByLabel('Kind of page').inputValue(), 'copyright');
      await page.getByText('No page number, and not listed in the contents.').waitFor();
    } finally {
      await page.close();
    }
  });

  test('restoring a copy leaves a "Before restoring" copy, and restoring that brings the text back', async () => {
    const page = await freshPage([{ title: 'Arrival', scenes: [scene('One', 'The first words')] }]);
    try {
      const text = page.getByRole('textbox', { name: 'Text' });
      await text.getByText('The first words').waitFor();
      await page.getByRole('button', { name: 'Keep a copy' }).click();
      await page.getByText('1 copy kept').waitFor();

      await text.click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' and a rewrite');
      // Restored before the editor's own save: the typed words must still be kept first.
      await page.getByRole('button', { name: 'View copies' }).click();
      const copies = page.locator('.copies-panel');
      await copies.getByRole('button', { name: 'Restore this copy' }).click();
      await page.getByRole('dialog', { name: 'Restore this copy?' }).getByRole('button', { name: 'Confirm' }).click();
      await page.getByText('Restored. The version you replaced was kept.').waitFor();
      await page.waitForFunction(() => document.querySelector('[aria-label="Text"]')?.textContent === 'The first words');

      const before = copies.getByTestId('copy').filter({ hasText: 'Before restoring' });
      await before.waitFor();
      await copies.getByText('2 copies kept').waitFor();
      await before.getByRole('button', { name: 'Restore this copy' }).click();
      await page.getByRole('dialog', { name: 'Restore this copy?' }).getByRole('button', { name: 'Confirm' }).click();
      await page.waitForFunction(() => document.querySelector('[aria-label="Text"]')?.textContent === 'The first words and a rewrite');
      const [stored] = await storedScenes(page);
      assert.match(stored.content, /The first words and a rewrite/);
      assert.equal(stored.wordCount, 6);
    } finally {
      await page.close();
    }
  });
});
