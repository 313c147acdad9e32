import { test } from 'node:test';
import { waitUntil } from '../lib/wait.mjs';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { ensureProject, folderlessProject, reloadShell, seedManuscript, storeImage } from '../lib/app.mjs';
import { makePng } from '../lib/png.mjs';

// The Word package is read back with the interface's own copies of fflate and mammoth.
const interfaceRequire = createRequire(new URL('../../interface/package.json', import.meta.url));
const { unzipSync } = interfaceRequire('fflate');
const mammoth = interfaceRequire('mammoth');

const app = useServedInterface();

const PICTURE = '0a1b2c3d-0000-4000-8000-00000000abcd.png';
const text = (t, marks) => ({ type: 'text', text: t, ...(marks ? { marks: marks.map((type) => ({ type })) } : {}) });
const doc = (...content) => JSON.stringify({ type: 'doc', content });
const chapters = [
  {
    title: 'Arrival',
    scenes: [
      { title: 'Quay', content: doc({ type: 'paragraph', content: [text('The boat was '), text('late', ['italic']), text('.')] }), wordCount: 4 },
      {
        title: 'Harbour',
        content: doc(
          { type: 'paragraph', content: [text('Gulls everywhere.')] },
          { type: 'bundleImage', attrs: { name: PICTURE, alt: 'The harbour map', placement: 'half' } },
        ),
        wordCount: 2,
      },
    ],
  },
  { title: 'Departure', scenes: [{ title: 'Tide', content: doc({ type: 'paragraph', content: [text('They left at dawn.')] }), wordCount: 4 }] },
];

/** A project of two chapters whose second scene shows a 4000-pixel-wide picture kept in the database. */
async function seedBook(page) {
  await ensureProject(page, 'The Long Way Home!');
  await seedManuscript(page, chapters);
  const png = [...makePng(4000, 40, (x) => [x % 256, 90, 160, 255])];
  await storeImage(page, PICTURE, png);
  await reloadShell(page);
  await page.getByRole('button', { name: 'Compile', exact: true }).first().click();
}

const compileButton = (page) => page.locator('.compile-head').getByRole('button', { name: /^(Compile|Compiling…)$/ });

test('the Compile view previews Markdown, follows the Include list and downloads Markdown and Word', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    await seedBook(page);
    const markdown = page.getByTestId('compile-markdown');
    await markdown.getByText('## Chapter 1', { exact: false }).waitFor();
    const shown = await markdown.textContent();
    assert.match(shown, /^# The Long Way Home!\n\n## Chapter 1\n\n### Arrival\n\nThe boat was \*late\*\.\n\n#\n\nGulls everywhere\.\n\n!\[The harbour map\]\(images\/0a1b2c3d/);
    await page.getByText('10 words · 2 chapters · 3 scenes').waitFor();

    // Leaving a chapter out, and skipping every status in use, empty the book.
    await page.getByRole('checkbox', { name: 'Include Departure' }).uncheck();
    await page.getByText('6 words · 1 chapters · 2 scenes').waitFor();
    assert.doesNotMatch(await markdown.textContent(), /Departure/);
    await page.getByRole('checkbox', { name: 'Include Departure' }).check();
    await page.getByRole('checkbox', { name: 'Drafting' }).check();
    await page.getByText('Nothing to compile').waitFor();
    assert.equal(await compileButton(page).isDisabled(), true);
    await page.getByRole('button', { name: 'Stop skipping statuses' }).click();
    await markdown.waitFor();

    // A prologue-like chapter leaves the count; the next one becomes Chapter 1.
    await page.getByRole('button', { name: 'Toggle chapter numbering' }).first().click();
    // "## Arrival" is also inside the old "### Arrival", so wait for the whole new shape.
    await waitUntil(async () => /## Chapter 1\n\n### Departure/.test(await markdown.textContent()), 'the renumbered chapters');
    assert.match(await markdown.textContent(), /^# The Long Way Home!\n\n## Arrival\n/);
    await page.getByRole('button', { name: 'Toggle chapter numbering' }).first().click();

    await page.getByLabel('Scene break').fill('* * *');
    await markdown.getByText('* * *').waitFor();

    const [download] = await Promise.all([page.waitForEvent('download'), compileButton(page).click()]);
    assert.equal(download.suggestedFilename(), 'the-long-way-home.md');
    const md = await readFile(await download.path(), 'utf8');
    assert.equal(md, await markdown.textContent());
    await page.getByTestId('notice').getByText('Compiled.').waitFor();

    await page.getByRole('group', { name: 'Format' }).getByRole('button', { name: 'Word' }).click();
    await page.getByText('Word document ready').waitFor();
    const [word] = await Promise.all([page.waitForEvent('download'), compileButton(page).click()]);
    assert.equal(word.suggestedFilename(), 'the-long-way-home.docx');
    const bytes = await readFile(await word.path());
    const files = unzipSync(new Uint8Array(bytes));
    const media = Object.keys(files).filter((f) => f.startsWith('word/media/'));
    assert.equal(media.length, 1);
    // The picture was narrowed to 1950 pixels before it went into the package.
    const png = Buffer.from(files[media[0]]);
    assert.equal(png.readUInt32BE(16), 1950);
    const { value: html } = await mammoth.convertToHtml({ buffer: bytes });
    for (const part of ['<strong>Chapter 1</strong>', '<em>late</em>', '<p>* * *</p>', '<strong>Chapter 2</strong>']) assert.ok(html.includes(part), part);
    assert.match(html, /<img [^>]*src="data:image\/png;base64,/);
    assert.equal(await compileButton(page).textContent(), 'Compile');
  } finally {
    await page.close();
  }
});

test('in the desktop program the file goes where the save dialog says', async () => {
  // A desktop page takes back a new project whose folder dialog goes unanswered: make it in a plain page.
  await folderlessProject(app);
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    await seedBook(page);
    await page.getByRole('group', { name: 'Format' }).getByRole('button', { name: 'Markdown' }).click();
    await page.getByTestId('compile-markdown').waitFor();
    const path = join(fake.root, 'out.md');
    fake.answerNextDialog(path);
    await compileButton(page).click();
    await page.getByTestId('notice').getByText(`Compiled to ${path}`).waitFor();
    assert.equal(await readFile(path, 'utf8'), await page.getByTestId('compile-markdown').textContent());

    // A cancelled dialog writes nothing and still says the compile ran.
    await compileButton(page).click();
    await page.getByTestId('notice').getByText('Compiled.').waitFor();
    assert.ok(fake.calls.filter((c) => c === 'plugin:dialog|save').length >= 2);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});
