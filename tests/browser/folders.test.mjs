import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { useServedInterface } from '../lib/served.mjs';
import { emptyStore } from '../lib/app.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { logoPng } from '../lib/png.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { deepScene, projectFile } from '../lib/deep-project.mjs';

const app = useServedInterface();

const text = (page) => page.getByRole('textbox', { name: 'Text' });
const saveState = (page) => page.getByTestId('save-state');
const status = (page) => page.getByTestId('status-line');
const notice = (page) => page.getByTestId('notice');
const readJson = async (path) => JSON.parse(await readFile(path, 'utf8'));
const sceneTexts = (file) => file.scenes.map((s) => s.content).join(' ');

/** Waits until `check` gives a true value (a notice may still show from the save before); a failing check counts as not yet. */
const until = (check, what) => waitUntil(() => check().catch(() => false), what, 30000, 50);
const fileSays = (path, pattern) => until(async () => pattern.test(sceneTexts(await readJson(path))), `${path} to match ${pattern}`);

/** A page over a fresh database, with the fake desktop when `desktop` is set. */
async function freshPage({ desktop = true } = {}) {
  const page = await app.browser.context.newPage();
  const fake = desktop ? await installFakeDesktop(page) : null;
  await page.goto(app.server.url);
  await emptyStore(page);
  await page.getByTestId('start-screen').waitFor();
  return { page, fake, close: async () => (await page.close(), await fake?.cleanup()) };
}

/** Creates a project from the start screen; on the desktop its folder is `<root>/<folder>.novel`. */
async function newProject(page, fake, title, folder) {
  if (fake) fake.answerNextDialog(join(fake.root, folder));
  await page.getByRole('button', { name: 'New project' }).click();
  const dialog = page.getByRole('dialog', { name: 'New project' });
  await dialog.getByLabel('Title').fill(title);
  await dialog.getByRole('button', { name: 'Create' }).click();
  await page.getByTestId('main-layout').waitFor();
}

async function typeAndSettle(page, words) {
  await text(page).click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(words);
  await saveState(page).getByText('Saved').waitFor();
}

describe('project folders in the desktop program (fake host)', { concurrency: false }, () => {
  test('Save as "Draft" makes Draft.novel with project.json and images; a second save leaves one backup', async () => {
    const { page, fake, close } = await freshPage();
    try {
      await newProject(page, fake, 'The salt road', 'Draft');
      const folder = join(fake.root, 'Draft.novel');
      await notice(page).getByText(`Saved to ${folder}`).waitFor();
      await status(page).getByText('Draft · saved just now').waitFor();
      const first = await readJson(join(folder, 'project.json'));
      assert.equal(first.format, 'novel-app-backup');
      assert.equal(first.version, 5);
      assert.equal(first.project.title, 'The salt road');
      assert.deepEqual(await readdir(join(folder, 'images')), []);
      assert.equal(existsSync(join(folder, 'backups')), false);
      const raw = await readFile(join(folder, 'project.json'), 'utf8');
      assert.ok(raw.startsWith('{\n  "format": "novel-app-backup",\n  "version": 5,\n  "exportedAt": "'));
      assert.ok(!raw.endsWith('\n'));

      await typeAndSettle(page, 'Mara walked the salt road.');
      await status(page).getByText('Draft · unsaved').waitFor();
      await page.keyboard.press('Control+s');
      await notice(page).getByText('Saved Draft').waitFor();
      await status(page).getByText('Draft · saved just now').waitFor();
      assert.match(sceneTexts(await readJson(join(folder, 'project.json'))), /Mara walked the salt road\./);
      const backups = await readdir(join(folder, 'backups'));
      assert.equal(backups.length, 1);
      assert.match(backups[0], /^project\.json\.\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.bak$/);
      assert.doesNotMatch(sceneTexts(await readJson(join(folder, 'backups', backups[0]))), /Mara/);

      // Typing just before Ctrl+S is in the file: the editor's pending write goes first.
      await text(page).click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' She did not stop.');
      await page.keyboard.press('Control+s');
      await fileSays(join(folder, 'project.json'), /She did not stop\./);
      await status(page).getByText('Draft · saved just now').waitFor();

      await page.keyboard.press('Control+s');
      await notice(page).getByText('No changes to save.').waitFor();
      assert.equal((await readdir(join(folder, 'backups'))).length, 2);

      // Ctrl+Shift+S asks for a new folder even though the project has one; the old one stays as it was.
      fake.answerNextDialog(join(fake.root, 'Second.novel'));
      await page.keyboard.press('Control+Shift+s');
      await notice(page).getByText(`Saved to ${join(fake.root, 'Second.novel')}`).waitFor();
      await status(page).getByText('Second · saved just now').waitFor();
      assert.equal((await readdir(join(folder, 'backups'))).length, 2);
      assert.deepEqual(await readdir(join(fake.root, 'Second.novel')), ['images', 'project.json']);
    } finally {
      await close();
    }
  });

  test('a folder opens from the start screen, asks before replacing, and a damaged or empty folder changes nothing', async () => {
    const { page, fake, close } = await freshPage();
    try {
      // A folder made elsewhere: its project is new to this app.
      await newProject(page, fake, 'Winter book', 'Winter');
      const folder = join(fake.root, 'Winter.novel');
      await notice(page).getByText(`Saved to ${folder}`).waitFor();
      await typeAndSettle(page, 'Snow on the roofs.');
      await page.keyboard.press('Control+s');
      await notice(page).getByText('Saved Winter').waitFor();
      const copy = join(fake.root, 'Copy.novel');
      await mkdir(join(copy, 'images'), { recursive: true });
      await writeFile(join(copy, 'project.json'), await readFile(join(folder, 'project.json')));
      await page.locator('.project-title').click();
      await page.getByRole('menuitem', { name: 'Project settings' }).click();
      await page.getByRole('button', { name: 'Close this project' }).click();
      const closing = page.getByRole('dialog', { name: 'Close Winter book?' });
      await closing.getByText('This project will be emptied out of the app. Your work stays in Winter on disk, and you can open it again from there.').waitFor();
      await closing.getByText('This is your only project, so you will return to the start screen.').waitFor();
      await closing.getByRole('button', { name: 'Close project' }).click();
      await page.getByTestId('start-screen').waitFor();

      fake.answerNextDialog(copy);
      await page.getByRole('button', { name: 'Open a project folder' }).click();
      const ask = page.getByRole('dialog', { name: 'Open this project?' });
      await ask.getByText('"Winter book" will be added to your projects. Nothing currently open is affected.').waitFor();
      await ask.getByRole('button', { name: 'Confirm' }).click();
      await notice(page).getByText('Opened Winter book').waitFor();
      await status(page).getByText(/^Copy · saved/).waitFor();
      await text(page).getByText('Snow on the roofs.').waitFor();

      // Opening it again replaces the copy in the app, after asking.
      fake.answerNextDialog(copy);
      await page.getByRole('button', { name: 'Open', exact: true }).click();
      const replace = page.getByRole('dialog', { name: 'Replace this project?' });
      await replace.getByText('"Winter book" is already open. Loading this file will replace it.', { exact: true }).waitFor();
      await replace.getByRole('button', { name: 'Cancel' }).click();

      // A damaged project.json, and a folder without one, are refused without touching the project.
      await writeFile(join(copy, 'project.json'), '{"format": "novel-app-backup", "vers');
      fake.answerNextDialog(copy);
      await page.getByRole('button', { name: 'Open', exact: true }).click();
      await notice(page).getByText('That file is not valid JSON.', { exact: true }).waitFor();
      await writeFile(join(copy, 'project.json'), JSON.stringify({ format: 'novel-app-backup', version: 9 }));
      fake.answerNextDialog(copy);
      await page.getByRole('button', { name: 'Open', exact: true }).click();
      await notice(page).getByText('Unsupported backup version: 9', { exact: true }).waitFor();
      await mkdir(join(fake.root, 'Empty'));
      fake.answerNextDialog(join(fake.root, 'Empty'));
      await page.getByRole('button', { name: 'Open', exact: true }).click();
      await notice(page).getByText('That folder has no project.json inside it.').waitFor();
      await text(page).getByText('Snow on the roofs.').waitFor();
      assert.equal(await page.getByRole('dialog').count(), 0);
    } finally {
      await close();
    }
  });

  test('a backup restores over the project after asking, and leaves it unsaved', async () => {
    const { page, fake, close } = await freshPage();
    try {
      await newProject(page, fake, 'Salt', 'Salt');
      await typeAndSettle(page, 'First draft.');
      await page.keyboard.press('Control+s');
      await notice(page).getByText('Saved Salt').waitFor();
      await typeAndSettle(page, ' Second thoughts.');
      await page.keyboard.press('Control+s');
      await fileSays(join(fake.root, 'Salt.novel', 'project.json'), /Second thoughts/);

      await page.getByRole('button', { name: 'Settings' }).click();
      const section = page.getByRole('region', { name: 'Project file' });
      await section.getByText('Salt · saved').waitFor();
      await section.getByRole('button', { name: 'Restore a backup' }).click();
      const list = section.getByRole('list', { name: 'Backups' });
      await list.getByRole('listitem').nth(1).waitFor();
      assert.equal(await list.getByRole('listitem').count(), 2);
      // Newest first: the copy made by the last save holds the first draft alone.
      await list.getByRole('listitem').first().click();
      const ask = page.getByRole('dialog', { name: 'Replace this project?' });
      await ask.getByText('"Salt" is already open. Loading this file will replace it.', { exact: false }).waitFor();
      await ask.getByRole('button', { name: 'Confirm' }).click();
      await notice(page).getByText('Opened Salt').waitFor();
      await text(page).getByText('First draft.').waitFor();
      assert.equal(await text(page).getByText('Second thoughts.').count(), 0);
      await status(page).getByText('Salt · unsaved').waitFor();
    } finally {
      await close();
    }
  });

  test('a large project file is opened (parsed off the page), one over the limit is refused before it is read', async () => {
    const { page, fake, close } = await freshPage();
    try {
      await newProject(page, fake, 'Salt', 'Salt');
      await typeAndSettle(page, 'First draft.');
      await page.keyboard.press('Control+s');
      await fileSays(join(fake.root, 'Salt.novel', 'project.json'), /First draft/);
      const file = await readJson(join(fake.root, 'Salt.novel', 'project.json'));
      const doc = JSON.parse(file.scenes[0].content);
      const long = 'The mill stood where the river bent. '.repeat(40000);
      doc.content.push({ type: 'paragraph', content: [{ type: 'text', text: long + 'Last words of the large file.' }] });
      file.scenes[0].content = JSON.stringify(doc);
      await mkdir(join(fake.root, 'Big.novel'));
      await writeFile(join(fake.root, 'Big.novel', 'project.json'), JSON.stringify(file));
      fake.answerNextDialog(join(fake.root, 'Big.novel'));
      await page.getByRole('button', { name: 'Open', exact: true }).click();
      await page.getByRole('dialog', { name: 'Replace this project?' }).getByRole('button', { name: 'Confirm' }).click();
      await notice(page).getByText('Opened Salt').waitFor();
      await text(page).getByText('Last words of the large file.', { exact: false }).waitFor();

      // 300 MB that take no room on the disk: refused from the folder's listing, never read.
      await mkdir(join(fake.root, 'Huge.novel'));
      const { truncate } = await import('node:fs/promises');
      await writeFile(join(fake.root, 'Huge.novel', 'project.json'), '');
      await truncate(join(fake.root, 'Huge.novel', 'project.json'), 300 * 1024 * 1024);
      fake.answerNextDialog(join(fake.root, 'Huge.novel'));
      await page.getByRole('button', { name: 'Open', exact: true }).click();
      await notice(page)
        .getByText('That project file is 300 MB, more than the 256 MB a project file may be, so it was not opened.')
        .waitFor();
      await text(page).getByText('Last words of the large file.', { exact: false }).waitFor();
    } finally {
      await close();
    }
  });

  test('a received folder whose scene nests 50,000 levels is refused with the message, and every start reaches the start screen', async () => {
    const { page, fake, close } = await freshPage();
    try {
      // A scene that nests its words 50,000 quotes deep, generated here, inside an otherwise ordinary folder.
      const file = projectFile(deepScene(50000));
      await mkdir(join(fake.root, 'Deep.novel', 'images'), { recursive: true });
      await writeFile(join(fake.root, 'Deep.novel', 'project.json'), JSON.stringify(file));
      fake.answerNextDialog(join(fake.root, 'Deep.novel'));
      await page.getByRole('button', { name: 'Open a project folder' }).click();
      await notice(page).getByText('That file nests its data deeper than any project does, so it was not opened.', { exact: true }).waitFor();
      assert.equal(await page.getByRole('dialog').count(), 0);
      await page.reload();
      await page.getByTestId('start-screen').waitFor();

      // The same scene already in the database (stored before any gate kept it out): the project opens
      // with its words as plain paragraphs, says so, and keeps opening.
      await page.evaluate(
        ({ rows }) =>
          new Promise((resolve, reject) => {
            const req = indexedDB.open('novel-app');
            req.onsuccess = () => {
              const tx = req.result.transaction(['projects', 'parts', 'chapters', 'scenes'], 'readwrite');
              tx.objectStore('projects').put(rows.project);
              tx.objectStore('parts').put(rows.parts[0]);
              tx.objectStore('chapters').put(rows.chapters[0]);
              tx.objectStore('scenes').put(rows.scenes[0]);
              tx.oncomplete = () => (req.result.close(), resolve());
              tx.onerror = () => reject(tx.error);
            };
            req.onerror = () => reject(req.error);
          }),
        { rows: file },
      );
      await page.reload();
      await notice(page).getByText('Some stored text was nested deeper than any project does; its words are kept, as plain paragraphs.').waitFor();
      await text(page).getByText('Deep words.').waitFor();
      await page.reload();
      await text(page).getByText('Deep words.').waitFor();
      assert.equal(await page.getByTestId('error-screen').count(), 0);
    } finally {
      await close();
    }
  });

  test('the error screen closes the failing project: the start screen shows, and no start opens it by itself', async () => {
    const { page, fake, close } = await freshPage();
    try {
      await newProject(page, fake, 'Fails', 'Fails');
      await typeAndSettle(page, 'Words before the failure.');
      await page.keyboard.press('Control+s');
      await notice(page).getByText('Saved Fails').waitFor();
      // Every drawing fails while the flag is set, as a project that cannot be shown would make it.
      await page.addInitScript(() => {
        if (sessionStorage.getItem('crash')) window.__TESSALIND_CRASH_ON_RENDER__ = true;
      });
      await page.evaluate(() => sessionStorage.setItem('crash', '1'));
      await page.reload();
      const screen = page.getByTestId('error-screen');
      await Promise.all([page.waitForEvent('load'), screen.getByRole('button', { name: 'Reload' }).click()]);
      await screen.getByRole('button', { name: 'Close this project' }).waitFor();
      await page.evaluate(() => sessionStorage.removeItem('crash'));
      await screen.getByRole('button', { name: 'Close this project' }).click();
      await page.getByTestId('start-screen').waitFor();
      await page.reload();
      await page.getByTestId('start-screen').waitFor();
      assert.equal(await page.getByTestId('error-screen').count(), 0);

      // It stays in the app, and opening it again is the writer's choice.
      fake.answerNextDialog(join(fake.root, 'Fails.novel'));
      await page.getByRole('button', { name: 'Open a project folder' }).click();
      await page.getByRole('dialog', { name: 'Replace this project?' }).getByRole('button', { name: 'Confirm' }).click();
      await text(page).getByText('Words before the failure.').waitFor();
      await page.reload();
      await text(page).getByText('Words before the failure.').waitFor();
    } finally {
      await close();
    }
  });

  test('a deleted folder brings the missing-folder dialog, whose Save to a folder… makes a new one', async () => {
    const { page, fake, close } = await freshPage();
    try {
      await newProject(page, fake, 'Lost', 'Lost');
      await notice(page).getByText(`Saved to ${join(fake.root, 'Lost.novel')}`).waitFor();
      await rm(join(fake.root, 'Lost.novel'), { recursive: true });
      await page.reload();
      const dialog = page.getByRole('dialog', { name: 'The project folder is missing' });
      await dialog.getByText('Lost is no longer where it was — moved, renamed or deleted since this project was last open.').waitFor();
      await status(page).getByText('Not saved yet · unsaved').waitFor();
      fake.answerNextDialog(join(fake.root, 'Found'));
      await dialog.getByRole('button', { name: 'Save to a folder…' }).click();
      await dialog.waitFor({ state: 'detached' });
      await status(page).getByText('Found · saved just now').waitFor();
      assert.equal((await readJson(join(fake.root, 'Found.novel', 'project.json'))).project.title, 'Lost');
    } finally {
      await close();
    }
  });

  test('the Project panel edits the project, keeps a cover in the folder, and asks before deleting a part', async () => {
    const { page, fake, close } = await freshPage();
    try {
      await newProject(page, fake, 'Panel book', 'Panel');
      await notice(page).getByText(/^Saved to /).waitFor();
      await page.locator('.project-title').click();
      await page.getByRole('menuitem', { name: 'Project settings' }).click();
      const panel = page.locator('.project-panel');
      await panel.getByLabel('Author').fill('Ann Reed');
      await panel.getByLabel('Author').press('Enter');
      await panel.getByLabel('Word target').fill('12a000');
      assert.equal(await panel.getByLabel('Word target').inputValue(), '12000');
      await status(page).getByText('Panel · unsaved').waitFor();

      const cover = page.getByTestId('cover');
      await cover.getByText('No cover').waitFor();
      await writeFile(join(fake.root, 'logo.png'), logoPng());
      fake.answerNextDialog(join(fake.root, 'logo.png'));
      await cover.getByRole('button', { name: 'Choose' }).click();
      await page.waitForFunction(() => document.querySelector('.cover-picture')?.naturalWidth > 0);
      const [name] = await readdir(join(fake.root, 'Panel.novel', 'images'));
      assert.match(name, /^[0-9a-f-]{36}\.png$/);
      await cover.getByRole('button', { name: 'Remove' }).click();
      await cover.getByText('No cover').waitFor();
      await until(async () => (await readdir(join(fake.root, 'Panel.novel', 'images'))).length === 0, 'the cover file to go');

      await page.keyboard.press('Control+s');
      const file = await until(async () => {
        const f = await readJson(join(fake.root, 'Panel.novel', 'project.json'));
        return f.project.author === 'Ann Reed' && f;
      }, 'the saved author');
      assert.equal(file.project.targetWords, 12000);
      assert.equal(file.project.coverImage, undefined);

      await panel.getByRole('button', { name: 'Delete Part one' }).click();
      const ask = page.getByRole('dialog', { name: 'Delete this part?' });
      await ask.getByText('"Part one" will be removed along with its 1 chapter and every scene inside them. This cannot be undone.').waitFor();
      await ask.getByRole('button', { name: 'Cancel' }).click();
      assert.equal(await panel.getByLabel('Part title').count(), 1);
    } finally {
      await close();
    }
  });

  test('closing with unsaved work asks, and Save and close writes the folder before the window goes', async () => {
    const { page, fake, close } = await freshPage();
    try {
      await newProject(page, fake, 'Closing', 'Closing');
      await notice(page).getByText(/^Saved to /).waitFor();
      await typeAndSettle(page, 'Words not yet in the folder.');
      // After a restart the project is still known to be ahead of its folder.
      await page.reload();
      await status(page).getByText('Closing · unsaved').waitFor();

      await page.evaluate(() => window.__tessalindFakeEmit('event:tessalind://close-requested', null));
      const dialog = page.getByRole('dialog', { name: 'Close Tessalind?' });
      await dialog.getByText('You have changes that are not in Closing yet.', { exact: false }).waitFor();
      assert.ok(!fake.calls.includes('plugin:window|destroy'));
      await dialog.getByRole('button', { name: 'Save and close' }).click();
      await waitUntil(() => fake.calls.includes('plugin:window|destroy'), 'the window to be destroyed');
      assert.match(sceneTexts(await readJson(join(fake.root, 'Closing.novel', 'project.json'))), /Words not yet in the folder\./);
    } finally {
      await close();
    }
  });
});

describe('project files in a plain browser', () => {
  test('Save downloads the project file, and Open reads one back after asking', async () => {
    const { page, close } = await freshPage({ desktop: false });
    try {
      await newProject(page, null, 'Browser book');
      await typeAndSettle(page, 'Kept in the file.');
      await page.getByRole('button', { name: 'Settings' }).click();
      const section = page.getByRole('region', { name: 'Project file' });
      await section.getByText('Export and import a backup file.').waitFor();
      const download = page.waitForEvent('download');
      await section.getByRole('button', { name: 'Save' }).click();
      const saved = await download;
      assert.equal(saved.suggestedFilename(), 'Browser book.json');
      const fileText = await readFile(await saved.path(), 'utf8');
      assert.equal(JSON.parse(fileText).version, 5);

      await typeAndSettle(page, ' Then more.');
      await page.keyboard.press('Control+s');
      await notice(page).getByText('Saving to a folder needs the desktop app.').waitFor();
      await section.getByTestId('open-project-file').setInputFiles({ name: 'book.json', mimeType: 'application/json', buffer: Buffer.from(fileText) });
      const ask = page.getByRole('dialog', { name: 'Replace this project?' });
      await ask.getByRole('button', { name: 'Confirm' }).click();
      await notice(page).getByText('Opened Browser book').waitFor();
      await text(page).getByText('Kept in the file.').waitFor();
      assert.equal(await text(page).getByText('Then more.').count(), 0);
    } finally {
      await close();
    }
  });
});
