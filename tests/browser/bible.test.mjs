import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { emptyPage, ensureProject } from '../lib/app.mjs';

const app = useServedInterface();

const rail = (page, name) => page.getByRole('navigation', { name: 'Views' }).getByRole('button', { name, exact: true }).click();
const text = (page) => page.getByRole('textbox', { name: 'Text' });
const entryList = (page) => page.getByTestId('entry-list');
const entryPage = (page) => page.getByTestId('entry-page');

async function freshPage() {
  const page = await emptyPage(app);
  await ensureProject(page);
  return page;
}

/** Creates a character through the finder, named as typed there. */
async function character(page, name) {
  await page.getByRole('button', { name: 'Open an entry' }).click();
  await page.getByPlaceholder('Find or create').fill(name);
  await page.getByRole('dialog', { name: 'Open an entry' }).getByRole('button', { name: 'Character', exact: true }).click();
  await page.getByTestId('entry-card').getByRole('heading', { name }).waitFor();
}

describe('story bible', { concurrency: false }, () => {
  test('two new characters are New character and New character 2, each opening its page', async () => {
    const page = await freshPage();
    try {
      await rail(page, 'Characters');
      await entryList(page).getByText('Nothing here yet.').waitFor();
      await page.getByText('Select a character on the left, or create one.').waitFor();
      const add = entryList(page).locator('.entry-list-new');
      assert.equal((await add.textContent()).trim(), 'New character');
      await add.click();
      await entryPage(page).getByRole('heading', { name: 'New character' }).waitFor();
      await add.click();
      await entryPage(page).getByRole('heading', { name: 'New character 2' }).waitFor();
      assert.deepEqual(await entryList(page).locator('.entry-list-name').allTextContents(), ['New character', 'New character 2']);
      assert.deepEqual(await entryPage(page).locator('.entry-group h3').allTextContents(), ['Basics', 'Appearance']);
    } finally {
      await page.close();
    }
  });

  test('typing an entry’s name links a mention that opens the entry', async () => {
    const page = await freshPage();
    try {
      await character(page, 'Anna');
      await page.getByRole('tab', { name: 'Anna' }).locator('.tab-close').click();
      await text(page).click();
      await page.keyboard.type('Then Anna smiled. Annabel did not.');
      const mention = text(page).locator('.mention');
      assert.deepEqual(await mention.allTextContents(), ['Anna']);
      await page.getByTestId('save-state').getByText('Saved').waitFor();
      await mention.click();
      await page.getByRole('tab', { name: 'Anna' }).waitFor();
      await page.getByTestId('entry-card').getByText('Appears in 1 scene').waitFor();

      // The at sign offers the entry too.
      await text(page).press('End');
      await page.keyboard.type(' @an');
      await page.locator('.mention-popup').getByText('Anna').waitFor();
      await page.keyboard.press('Enter');
      assert.deepEqual(await mention.allTextContents(), ['Anna', 'Anna']);
    } finally {
      await page.close();
    }
  });

  test('relating two entries shows the relation on both pages', async () => {
    const page = await freshPage();
    try {
      await character(page, 'Anna');
      await character(page, 'Bob');
      await rail(page, 'Characters');
      await entryList(page).getByRole('button', { name: 'Anna' }).click();
      await entryPage(page).getByRole('button', { name: 'Add relationship' }).click();
      const dialog = page.getByRole('dialog', { name: 'Add relationship' });
      await dialog.getByRole('combobox').selectOption({ label: 'Bob' });
      await dialog.getByLabel('Label', { exact: true }).fill('wife');
      await dialog.getByLabel('Inverse label').fill('husband');
      await dialog.getByRole('button', { name: 'Add', exact: true }).click();
      await page.getByTestId('notice').getByText('Linked Anna and Bob.').waitFor();
      const row = (p) => entryPage(p).locator('.relation-line');
      await row(page).first().waitFor();
      assert.deepEqual(await row(page).first().locator('span').allTextContents(), ['Bob', 'wife', '']);
      await entryList(page).getByRole('button', { name: 'Bob' }).click();
      await entryPage(page).getByRole('heading', { name: 'Bob' }).waitFor();
      assert.deepEqual(await row(page).first().locator('span').allTextContents(), ['Anna', 'husband', '']);

      // A second relationship between the two is refused.
      await entryPage(page).getByRole('button', { name: 'Add relationship' }).click();
      await dialog.getByRole('combobox').selectOption({ label: 'Anna' });
      await dialog.getByText('These two are already related.', { exact: false }).waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Add', exact: true }).isDisabled(), true);
    } finally {
      await page.close();
    }
  });

  test('deleting an entry unlinks its mentions and keeps the words', async () => {
    const page = await freshPage();
    try {
      await character(page, 'Anna');
      await text(page).click();
      await page.keyboard.type('Anna waited.');
      await rail(page, 'Characters');
      await entryPage(page).getByRole('button', { name: 'Delete' }).click();
      const ask = page.getByRole('dialog', { name: 'Delete this entry?' });
      await ask.getByText('"Anna" will be removed and its 1 linked mention will be unlinked.', { exact: false }).waitFor();
      await ask.getByRole('button', { name: 'Confirm' }).click();
      await page.getByTestId('notice').getByText('Deleted and unlinked in 1 scene.').waitFor();
      assert.equal(await page.getByRole('tab', { name: 'Anna' }).count(), 0);
      await rail(page, 'Manuscript');
      await text(page).getByText('Anna waited.').waitFor();
      assert.equal(await text(page).locator('.mention').count(), 0);
    } finally {
      await page.close();
    }
  });

  test('the finder opens empty and closes on Escape from anywhere in it, and an entry it makes undoes in one step', async () => {
    const page = await freshPage();
    try {
      const finder = page.getByRole('dialog', { name: 'Open an entry' });
      const opener = page.getByRole('button', { name: 'Open an entry' });
      await opener.click();
      await page.getByPlaceholder('Find or create').fill('Mara');
      await finder.getByRole('button', { name: 'Location', exact: true }).focus();
      await page.keyboard.press('Escape');
      await finder.waitFor({ state: 'detached' });
      assert.equal(await opener.evaluate((b) => b === document.activeElement), true);

      // Reopened, it starts a new search; a click on its blank space leaves the keyboard on the page.
      await opener.click();
      assert.equal(await page.getByPlaceholder('Find or create').inputValue(), '');
      await page.keyboard.type('Mrs. Allen');
      await finder.getByText('Create one:').click();
      await page.keyboard.press('Escape');
      await finder.waitFor({ state: 'detached' });

      await character(page, 'Mara');
      await page.getByRole('button', { name: 'Undo (Ctrl+Z)' }).click();
      await page.getByTestId('notice').getByText('Undid new entry').waitFor();
      await page.getByText('That entry no longer exists.').waitFor();
      await rail(page, 'Characters');
      await entryList(page).getByText('Nothing here yet.').waitFor();
    } finally {
      await page.close();
    }
  });

  test('renaming rewrites the linked text, and undo brings it back', async () => {
    const page = await freshPage();
    try {
      await character(page, 'Anna');
      await text(page).click();
      await page.keyboard.type('Anna waited. Anna');
      // No pause for the save: renaming writes the waiting save first.
      await rail(page, 'Characters');
      await entryPage(page).getByRole('button', { name: 'Rename' }).click();
      const dialog = page.getByRole('dialog', { name: 'Rename' });
      await dialog.getByText('1 use', { exact: true }).waitFor();
      await dialog.getByLabel('Name', { exact: true }).fill('Hannah');
      await dialog.getByText('1 linked mention will be updated.').waitFor();
      await dialog.getByRole('button', { name: 'Apply' }).click();
      await page.getByTestId('notice').getByText('Names updated in 1 scene.').waitFor();
      await entryPage(page).getByRole('heading', { name: 'Hannah' }).waitFor();
      await page.getByRole('tab', { name: 'Hannah' }).waitFor();

      await rail(page, 'Manuscript');
      await text(page).getByText('Hannah waited. Anna').waitFor();
      assert.deepEqual(await text(page).locator('.mention').allTextContents(), ['Hannah']);
      await page.getByRole('button', { name: 'Undo (Ctrl+Z)' }).click();
      await page.getByTestId('notice').getByText('Undid renaming Anna').waitFor();
      await text(page).getByText('Anna waited. Anna').waitFor();
      assert.deepEqual(await text(page).locator('.mention').allTextContents(), ['Anna']);
      await rail(page, 'Characters');
      await entryPage(page).getByRole('heading', { name: 'Anna' }).waitFor();
      // The open tab follows the name back.
      await page.getByRole('tab', { name: 'Anna' }).waitFor();
      assert.equal(await page.getByRole('tab', { name: 'Hannah' }).count(), 0);
    } finally {
      await page.close();
    }
  });
});
