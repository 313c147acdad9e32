import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { copyFile, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { promisify } from 'node:util';
import { useServedInterface } from '../lib/served.mjs';
import { ensureProject, folderlessProject, reloadShell, seedManuscript, storeImage } from '../lib/app.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { makePng } from '../lib/png.mjs';
import { pageSettled } from '../lib/wait.mjs';

const interfaceRequire = createRequire(new URL('../../interface/package.json', import.meta.url));
const { unzipSync, strFromU8 } = interfaceRequire('fflate');

const app = useServedInterface();

const PICTURE = '0a1b2c3d-0000-4000-8000-00000000ebeb.png';
const text = (t, marks) => ({ type: 'text', text: t, ...(marks ? { marks } : {}) });
const para = (...content) => ({ type: 'paragraph', content });
const doc = (...content) => JSON.stringify({ type: 'doc', content });
const filler = Array.from({ length: 40 }, (_, i) => para(text(`Paragraph ${i + 1} of the long road, where the carts went slowly and nobody spoke of the weather or the war.`)));
const chapters = [
  {
    title: 'Arrival',
    scenes: [
      {
        title: 'Quay',
        content: doc(
          para(text('"Late again," she said.')),
          para(text('<img src=x onerror="parent.document.title=1">'), text('run', [{ type: 'link', attrs: { href: 'javascript:parent.document.title=2' } }])),
          { type: 'bundleImage', attrs: { name: PICTURE, alt: 'The harbour map', placement: 'half' } },
          ...filler,
        ),
        wordCount: 700,
      },
    ],
  },
  {
    title: 'Departure',
    scenes: [
      {
        title: 'Tide',
        content: doc(para(text('They left at dawn.')), ...filler, para(text('The note read:'), { type: 'hardBreak' }, text('"Come home," it said. \'Tis late.'))),
        wordCount: 700,
      },
    ],
  },
];

async function seedBook(page) {
  await ensureProject(page, 'The Salt Road');
  await seedManuscript(page, chapters);
  const png = [...makePng(2400, 60, (x) => [x % 256, 90, 160, 255])];
  await storeImage(page, PICTURE, png);
  await reloadShell(page);
  await page.getByRole('button', { name: 'Ebook Formatting' }).click();
}

test('the ebook view previews the look, follows the style editor and exports an EPUB', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    await seedBook(page);
    const iframe = page.locator('iframe[title="Book preview"]');
    const frame = page.frameLocator('iframe[title="Book preview"]');
    await frame.locator('h2.chapter').first().waitFor();
    assert.equal(await iframe.getAttribute('sandbox'), 'allow-same-origin');
    assert.equal(await frame.locator('p.opening .initial').first().textContent(), '“L');
    // Text that looks like markup stays text, and a script address is no link.
    assert.equal(await frame.locator('script, [onerror]').count(), 0);
    assert.equal(await frame.locator('a').count(), 0);
    assert.notEqual(await page.title(), '1');
    // The picture is shown from the project's store.
    await frame.locator('img[src^="blob:"]').waitFor();
    // A quotation mark at the head of a new line opens.
    assert.equal(await frame.locator('p', { hasText: 'The note read:' }).innerText(), 'The note read:\n“Come home,” it said. ’Tis late.');

    const bodySize = () => frame.locator('p').nth(2).evaluate((p) => getComputedStyle(p).fontSize);
    const before = await bodySize();
    const editor = page.getByTestId('book-style-editor');
    await editor.getByText('Garamond, small caps, fleuron, sunken drop cap.').waitFor();
    await editor.locator('label', { hasText: 'Size' }).first().locator('input[type=range]').fill('1.3');
    await editor.getByText('Custom — picking a theme replaces every setting below.').waitFor();
    await page.waitForFunction(
      (b) => getComputedStyle(document.querySelector('iframe[title="Book preview"]').contentDocument.querySelectorAll('p')[2]).fontSize !== b,
      before,
    );
    assert.equal(parseFloat(await bodySize()), parseFloat(before) * 1.3);

    await editor.getByRole('button', { name: 'Chapter openers' }).click();
    await editor.getByLabel('Case').selectOption('upper');
    await page.waitForFunction(() => getComputedStyle(document.querySelector('iframe[title="Book preview"]').contentDocument.querySelector('h2.chapter')).textTransform === 'uppercase');

    await editor.getByRole('button', { name: 'Modern', exact: true }).click();
    await editor.getByText('Sans headings, flush left, no drop cap, generous spacing.').waitFor();
    await frame.locator('.initial').waitFor({ state: 'detached' });
    assert.match(await frame.locator('h2.chapter').first().evaluate((h) => getComputedStyle(h).fontFamily), /^Inter/);

    // The device width narrows the frame and is remembered.
    await page.getByRole('group', { name: 'Device' }).getByRole('button', { name: 'Phone' }).click();
    assert.ok((await iframe.boundingBox()).width <= 400);
    assert.equal(await page.evaluate(() => localStorage.getItem('novel-app:previewDevice')), 'phone');

    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export epub' }).click()]);
    assert.equal(download.suggestedFilename(), 'the-salt-road.epub');
    await page.getByTestId('notice').getByText('Exported.').waitFor();
    const file = await download.path();
    const files = unzipSync(new Uint8Array(await readFile(file)));
    const names = Object.keys(files);
    assert.equal(names[0], 'mimetype');
    assert.ok(names.includes('OEBPS/fonts/inter-700-italic.woff2'));
    assert.match(strFromU8(files['OEBPS/style.css']), /^@font-face/);
    assert.ok(names.some((n) => strFromU8(files[n]).includes('The note read:<br/>“Come home,” it said. ’Tis late.')));
    // The picture was narrowed to 1600 pixels.
    assert.equal(Buffer.from(files[`OEBPS/images/${PICTURE}`]).readUInt32BE(16), 1600);
    const jar = '/usr/share/java/epubcheck.jar';
    if (existsSync(jar)) {
      const dir = await mkdtemp(join(tmpdir(), 'tessalind-epub-'));
      try {
        await copyFile(file, join(dir, 'book.epub'));
        const out = await promisify(execFile)('java', ['-jar', jar, '--failonwarnings', join(dir, 'book.epub')]).catch((e) => e);
        assert.match(`${out.stdout}${out.stderr}`, /No errors or warnings detected/);
      } finally {
        await rm(dir, { recursive: true, force: true });
      }
    }

    // Leaving every chapter out leaves nothing to format or read.
    await page.getByRole('checkbox', { name: 'Include Arrival' }).uncheck();
    await page.getByRole('checkbox', { name: 'Include Departure' }).uncheck();
    await page.getByText('Nothing to format').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Read', exact: true }).isDisabled(), true);
  } finally {
    await page.close();
  }
});

test('the reader turns pages with the arrow keys and the contents, and keeps its section when the text grows', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.goto(app.server.url);
    await seedBook(page);
    await page.frameLocator('iframe[title="Book preview"]').locator('h2.chapter').first().waitFor();
    await page.getByRole('button', { name: 'Read', exact: true }).click();
    const reader = page.locator('iframe[title="Reader preview"]');
    await page.waitForFunction(() => Number(document.querySelector('iframe[title="Reader preview"]')?.dataset.pages) > 3);
    // Every face of the look in first: a face arriving late moves the text and the page counts with it.
    await reader.evaluate(async (f) => {
      const faces = f.contentDocument.fonts;
      await Promise.all([...faces].map((face) => face.load().catch(() => undefined)));
      await faces.ready;
    });
    await pageSettled(page);
    const at = async () => Number(await reader.getAttribute('data-page'));
    const pages = Number(await reader.getAttribute('data-pages'));
    assert.equal(await at(), 0);
    assert.equal(await page.getByRole('button', { name: 'Previous page' }).isDisabled(), true);

    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('iframe[title="Reader preview"]').dataset.page === '1');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await at(), 1);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await at(), 0, 'turning never leaves the page range');

    // The title page is a page of its own; the chapter's second page is its first shifted by whole pages.
    const shift = () => reader.evaluate((f) => f.contentDocument.getElementById('book').style.transform);
    await page.keyboard.press('PageDown');
    await page.locator('.reader-section', { hasText: 'Arrival' }).waitFor();
    await page.keyboard.press('PageDown');
    assert.equal(await at(), 2);
    assert.match(await shift(), /^translateX\(-\d+(\.\d+)?px\)$/);

    // Keys work inside the frame too.
    await reader.click({ position: { x: 300, y: 100 } });
    assert.equal(await at(), 3);
    await page.keyboard.press('ArrowLeft');
    assert.equal(await at(), 2);

    // The contents turn to a section; the header names it.
    const contents = page.getByRole('navigation', { name: 'Contents' });
    await contents.getByRole('button', { name: 'Departure' }).click();
    const departure = await at();
    assert.ok(departure > 1 && departure < pages);
    await page.locator('.reader-section', { hasText: 'Departure' }).waitFor();
    // Back from a section's first page is the last page of the section before.
    await page.keyboard.press('ArrowLeft');
    await page.locator('.reader-section', { hasText: 'Arrival' }).waitFor();
    assert.equal(await at(), departure - 1);
    assert.match(await shift(), /^translateX\(-\d+(\.\d+)?px\)$/);
    await page.keyboard.press('ArrowRight');
    await page.locator('.reader-section', { hasText: 'Departure' }).waitFor();

    // Sections not yet read count the pages their length suggests: the count is read when the change comes.
    const counted = Number(await reader.getAttribute('data-pages'));
    await page.getByLabel('Reader text').selectOption({ label: 'Large' });
    await page.waitForFunction((n) => Number(document.querySelector('iframe[title="Reader preview"]').dataset.pages) > n, counted);
    await page.locator('.reader-section', { hasText: 'Departure' }).waitFor();
    assert.ok((await at()) > departure, 'still on the section it showed, now further in');

    await page.keyboard.press('Escape');
    await reader.waitFor({ state: 'detached' });
  } finally {
    await page.close();
  }
});

test('a face that arrives late in the reader counts the section again and keeps the page being read', async () => {
  const page = await app.browser.context.newPage();
  let letFacesIn;
  const facesHeld = new Promise((resolve) => (letFacesIn = resolve));
  await page.route('**/*.woff2', async (route) => {
    await facesHeld;
    await route.continue();
  });
  try {
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.goto(app.server.url);
    await seedBook(page);
    await page.getByRole('button', { name: 'Read', exact: true }).click();
    const reader = page.locator('iframe[title="Reader preview"]');
    await page.waitForFunction(() => Number(document.querySelector('iframe[title="Reader preview"]')?.dataset.pages) > 3);
    await page.keyboard.press('PageDown');
    await page.locator('.reader-section', { hasText: 'Arrival' }).waitFor();
    await page.keyboard.press('PageDown');
    const shift = () => reader.evaluate((f) => f.contentDocument.getElementById('book').style.transform);
    assert.match(await shift(), /^translateX\(-\d+(\.\d+)?px\)$/);

    letFacesIn();
    await reader.evaluate((f) => f.contentDocument.fonts.ready);
    await pageSettled(page);
    await page.locator('.reader-section', { hasText: 'Arrival' }).waitFor();
    assert.match(await shift(), /^translateX\(-\d+(\.\d+)?px\)$/, 'still past the section’s first page');
  } finally {
    letFacesIn();
    await page.close();
  }
});

test('in the desktop program the EPUB goes where the save dialog says', async () => {
  // A desktop page takes back a new project whose folder dialog goes unanswered: make it in a plain page.
  await folderlessProject(app);
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    await seedBook(page);
    await page.frameLocator('iframe[title="Book preview"]').locator('h2.chapter').first().waitFor();
    const path = join(fake.root, 'book.epub');
    fake.answerNextDialog(path);
    await page.getByRole('button', { name: 'Export epub' }).click();
    await page.getByTestId('notice').getByText(`Exported to ${path}`).waitFor();
    const files = unzipSync(new Uint8Array(await readFile(path)));
    assert.equal(Object.keys(files)[0], 'mimetype');
    assert.ok(files[`OEBPS/images/${PICTURE}`]);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});
