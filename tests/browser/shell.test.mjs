import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { waitUntil } from '../lib/wait.mjs';

const app = useServedInterface();

test('a new project opens in the main layout and stays the open project after a reload', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    const start = page.getByTestId('start-screen');
    await start.getByText('Plan it, write it, and compile it in one place.', { exact: false }).waitFor();
    assert.equal(await start.getByRole('button', { name: 'Import a manuscript (.docx, .md)' }).count(), 0);

    await start.getByRole('button', { name: 'New project' }).click();
    const dialog = page.getByRole('dialog', { name: 'New project' });
    const create = dialog.getByRole('button', { name: 'Create' });
    assert.equal(await create.isDisabled(), true);
    await dialog.getByLabel('Word target').fill('12a0');
    assert.equal(await dialog.getByLabel('Word target').inputValue(), '120');
    await dialog.getByLabel('Title').fill('  The salt road ');
    await dialog.getByLabel('Title').press('Enter');

    const main = page.getByTestId('main-layout');
    await main.locator('input[aria-label="Scene title"][value="Opening"]').waitFor();
    await main.getByRole('button', { name: 'The salt road' }).waitFor();
    assert.equal(await main.getByRole('button', { name: 'Nothing to undo' }).isDisabled(), true);
    assert.equal(await page.getByTestId('status-line').count(), 0);

    // Ctrl+Z outside a text field goes to the store's undo.
    await page.locator('body').press('Control+z');
    await page.getByTestId('notice').getByText('Nothing to undo.').waitFor();

    await page.reload();
    await page.getByTestId('main-layout').getByRole('button', { name: 'The salt road' }).waitFor();
  } finally {
    await page.close();
  }
});

test('the project switcher lists projects and switches between them', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    const main = page.getByTestId('main-layout');
    await main.waitFor();
    await main.locator('.project-title').click();
    await page.getByRole('menuitem', { name: 'New project…' }).click();
    const dialog = page.getByRole('dialog', { name: 'New project' });
    await dialog.getByLabel('Title').fill('Second book');
    await dialog.getByRole('button', { name: 'Create' }).click();
    await main.getByRole('button', { name: 'Second book' }).waitFor();

    await main.locator('.project-title').click();
    const menu = page.getByRole('menu', { name: 'Projects' });
    const items = await menu.getByRole('menuitem').allTextContents();
    assert.deepEqual(items.slice(0, 2), ['Second book', 'The salt road']);
    await menu.getByRole('menuitem', { name: 'The salt road' }).click();
    await main.getByRole('button', { name: 'The salt road' }).waitFor();
    assert.equal(await page.getByRole('menu').count(), 0);
  } finally {
    await page.close();
  }
});

test('appearance choices apply to the panels and are kept', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    await page.getByTestId('main-layout').waitFor();
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.locator('.setting', { hasText: 'Sidebars' }).getByRole('button', { name: 'paper' }).click();
    await page.getByRole('radio', { name: 'Characters: teal' }).click();
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('novel-app:theme')));
    assert.equal(stored.chrome, 'paper');
    assert.equal(stored.entityColors.character, 'teal');
    assert.equal(await page.locator('.rail').evaluate((el) => el.closest('.theme-paper') !== null), true);
    await page.reload();
    await page.getByTestId('main-layout').waitFor();
    assert.equal(await page.locator('.rail').evaluate((el) => el.closest('.theme-paper') !== null), true);
  } finally {
    await page.close();
  }
});

test('a sprint runs in the right panel and ends with its result', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    await page.getByTestId('main-layout').waitFor();
    await page.getByRole('button', { name: 'Start a sprint' }).click();
    const dialog = page.getByRole('dialog', { name: 'Writing sprint' });
    await dialog.getByLabel('Custom length in minutes').fill('1');
    await dialog.getByLabel('Word goal').fill('50');
    await dialog.getByRole('button', { name: 'Start' }).click();
    const bar = page.getByTestId('sprint-bar');
    await bar.getByText('0 / 50 words').waitFor();
    await bar.getByRole('button', { name: 'Stop the sprint' }).click();
    const end = page.getByRole('dialog', { name: 'Sprint finished' });
    await end.getByText('1 minute · 0 of 50 words · 50 short').waitFor();
    await end.getByRole('button', { name: 'Done' }).click();
    assert.equal(await page.getByTestId('sprint-bar').count(), 0);
  } finally {
    await page.close();
  }
});

test('in the desktop program the status line shows, and a clean window closes without asking', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    await page.getByTestId('status-line').getByText('Not saved yet').waitFor();
    await page.evaluate(() => window.__tessalindFakeEmit('event:tessalind://close-requested', null));
    await waitUntil(() => fake.calls.includes('plugin:window|destroy'), 'the window to be destroyed');
  } finally {
    await page.close();
    await fake.cleanup();
  }
});

test('a project whose folder has gone opens unsaved with the missing-folder dialog, and closing then asks', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    await page.getByTestId('main-layout').waitFor();
    const folder = `${fake.root}/The salt road.novel`;
    await page.evaluate((folder) => {
      const id = localStorage.getItem('novel-app:projectId');
      localStorage.setItem('novel-app:projectPaths', JSON.stringify({ [id]: folder }));
    }, folder);
    await page.reload();
    const dialog = page.getByRole('dialog', { name: 'The project folder is missing' });
    await dialog.getByText('The salt road is no longer where it was', { exact: false }).waitFor();
    await dialog.getByText('Pictures are the exception.', { exact: false }).waitFor();
    await dialog.getByRole('button', { name: 'Close' }).first().click();
    await page.getByTestId('status-line').getByText('Not saved yet · unsaved').waitFor();

    await page.evaluate(() => window.__tessalindFakeEmit('event:tessalind://close-requested', null));
    const close = page.getByRole('dialog', { name: 'Close Tessalind?' });
    await close.getByText('This project has not been saved to a folder yet.', { exact: false }).waitFor();
    await close.getByRole('button', { name: 'Choose a folder and close' }).waitFor();
    assert.ok(!fake.calls.includes('plugin:window|destroy'));
    await close.getByRole('button', { name: 'Close without saving' }).click();
    await waitUntil(() => fake.calls.includes('plugin:window|destroy'), 'the window to be destroyed');
  } finally {
    await page.close();
    await fake.cleanup();
  }
});
