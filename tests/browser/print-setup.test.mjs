// The print setup against the test desktop: the bleed rule of chapter art, a margin written 800 ms
// after the change and typeset in the next sample, a chapter's overrides set and taken back, the
// writer's own SVG ornament checked, stored and sent, and pictures that stay while still named.
import { test } from 'node:test';
import { waitUntil } from '../lib/wait.mjs';
import assert from 'node:assert/strict';
import { readdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { emptyStore, ensureProject, reloadShell, seedManuscript, storedRows } from '../lib/app.mjs';
import { previews, printChapters } from '../lib/print-book.mjs';
import { makePng } from '../lib/png.mjs';

const app = useServedInterface();


/** A desktop page whose project was created in a folder, open on the print view with its first sample shown. */
async function openSetup() {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  // Every test starts from an empty store: the browser profile is shared by the file's tests.
  await page.goto(app.server.url);
  await emptyStore(page);
  const folder = join(fake.root, 'The salt road.novel');
  fake.answerNextDialog(folder);
  await ensureProject(page);
  await page.getByTestId('notice').getByText(`Saved to ${folder}`).waitFor();
  await seedManuscript(page, printChapters);
  await reloadShell(page);
  await page.getByRole('button', { name: 'Print Formatting' }).click();
  await page.getByRole('img', { name: /^Sample page / }).first().waitFor();
  const setup = page.getByTestId('print-setup');
  // Open sections are remembered across pages, so open only what is closed.
  const open = async (title) => {
    const head = setup.getByRole('button', { name: title, exact: true }).first();
    if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
  };
  const close = async () => {
    await page.close();
    await fake.cleanup();
  };
  return { page, fake, setup, open, folder, close };
}

/** Waits for a sample preview, made after `from` calls, that satisfies `fn`. */
async function sampleWhere(fake, from, fn) {
  await waitUntil(() => previews(fake).slice(from).some(fn), 'a sample preview with that setting');
  return previews(fake).slice(from).find(fn);
}

/** Picks the print panel's section whose label holds `text`. */
async function chooseSection(page, text) {
  const select = page.getByLabel('Section');
  const value = await select.evaluate((el, text) => [...el.options].find((o) => o.textContent.includes(text)).value, text);
  await select.selectOption(value);
}

const images = async (folder) => readdir(join(folder, 'images')).catch(() => []);

test('full-page chapter art turns bleed on, and choosing a banner afterwards leaves it on', async () => {
  const { page, fake, setup, open, close } = await openSetup();
  try {
    const bleed = setup.getByLabel('Print on an oversized sheet for bleed');
    assert.equal(await bleed.isChecked(), false);
    await open('Ornaments');
    const placement = setup.getByLabel('Placement', { exact: true });
    const before = previews(fake).length;
    await placement.selectOption('fullPage');
    assert.equal(await bleed.isChecked(), true);
    await setup.getByText('This placement runs off the paper, so bleed is on for the whole book.', { exact: false }).waitFor();
    const sample = await sampleWhere(fake, before, (c) => c.style.chapterArt.placement === 'fullPage');
    assert.equal(sample.style.page.bleed, true);
    await placement.selectOption('banner');
    assert.equal(await bleed.isChecked(), true);
    assert.match(await setup.getByText(/^Pages are 6.125″ × 9.250″ rather than 6″ × 9″/).textContent(), /at least 0.375″/);
  } finally {
    await close();
  }
});

test('a hand-made type change makes the look custom, and a theme replaces it with its printed band', async () => {
  const { page, fake, setup, open, close } = await openSetup();
  try {
    await open('Faces');
    await setup.getByLabel('Body', { exact: true }).selectOption('literata');
    await setup.getByText('Custom — picking a theme replaces every type setting below.').waitFor();
    const before = previews(fake).length;
    await setup.getByRole('button', { name: 'Romance', exact: true }).click();
    await setup.getByText('Crimson italic titles, fleuron breaks, soft and open.').waitFor();
    const sample = await sampleWhere(fake, before, (c) => c.style.look.themeId === 'romance');
    assert.deepEqual([sample.style.look.body.fontId, sample.style.look.chapter.ornamentPosition, sample.style.look.sceneBreak.ornament], ['crimson', 'above', 'romanceBand']);
    assert.equal(await setup.getByRole('button', { name: 'Romance', exact: true }).getAttribute('aria-pressed'), 'true');
  } finally {
    await close();
  }
});

test('a margin change is in the project row 800 ms after it, and in the next live sample', async () => {
  const { page, fake, setup, open, close } = await openSetup();
  try {
    await open('Margins');
    const outside = setup.getByRole('slider', { name: 'Outside' });
    const before = previews(fake).length;
    await outside.focus();
    await page.keyboard.press('ArrowRight');
    const changed = Date.now();
    await setup.getByText('0.525″').waitFor();
    const sample = await sampleWhere(fake, before, (c) => c.style.page.margins.outside === 0.525);
    assert.equal(sample.style.page.margins.inside, 0.75);
    const stored = async () => (await storedRows(page, 'projects'))[0].printStyle?.page?.margins?.outside;
    if (Date.now() - changed < 600) assert.notEqual(await stored(), 0.525, 'not written before the wait is over');
    await waitUntil(async () => (await stored()) === 0.525, 'the margin in the project row');
  } finally {
    await close();
  }
});

test('a chapter override is set, marked and sent, and "Same as the book" removes the chapter’s print', async () => {
  const { page, fake, setup, open, close } = await openSetup();
  try {
    await chooseSection(page, 'The mill');
    const overrides = setup.getByTestId('chapter-overrides');
    await overrides.getByText('Only this chapter. Everything else follows the book.').waitFor();
    await open('Drop cap');
    const style = overrides.getByLabel('Style', { exact: true });
    assert.equal(await style.locator('option').first().textContent(), 'Same as the book (Sunken)');
    const before = previews(fake).length;
    await style.selectOption('raised');
    const chapter = async () => (await storedRows(page, 'chapters')).find((c) => c.title === 'The mill');
    await overrides.getByRole('button', { name: 'Clear' }).waitFor();
    assert.deepEqual((await chapter()).print, { dropCap: 'raised' });
    await overrides.getByTitle('Set for this chapter').waitFor();
    const sample = await sampleWhere(fake, before, (c) => c.document.blocks.some((b) => b.type === 'chapterBreak' && b.overrides?.dropCap === 'raised'));
    assert.equal(sample.document.blocks.filter((b) => b.type === 'chapterBreak').length, 1);

    await style.selectOption({ label: 'Same as the book (Sunken)' });
    await overrides.getByRole('button', { name: 'Clear' }).waitFor({ state: 'detached' });
    assert.equal('print' in (await chapter()), false);
    assert.equal(await overrides.getByTitle('Set for this chapter').count(), 0);
  } finally {
    await close();
  }
});

const svg = (body) => `<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 50">${body}</svg>`;

test('an uploaded SVG ornament is checked as the typesetter reads it, stored, and reaches the sample', async () => {
  const { page, fake, setup, open, folder, close } = await openSetup();
  try {
    await open('Ornaments');
    const choose = setup.getByRole('button', { name: 'Scene break artwork — choose an image…' });

    // Arcs are not drawn by the typesetter: refused with the reason, nothing stored.
    const arcs = join(fake.root, 'arcs.svg');
    await writeFile(arcs, svg('<path d="M0 25A25 25 0 0 1 50 25Z"/>'));
    fake.answerNextDialog(arcs);
    await choose.click();
    assert.match(await page.getByTestId('notice').textContent(), /^That SVG cannot print as an ornament: its paths use path commands the typesetter does not read \(A\)/);
    assert.deepEqual(await images(folder), []);

    // Text the web view's parser would read as UTF-16 (no byte-order mark), with entities, and a drawing
    // beyond the typesetter's limits: each told when chosen, nothing stored.
    const wide = join(fake.root, 'wide.svg');
    const laughs = `<!DOCTYPE svg [<!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;">]>${svg('<path d="M0 0L1 1"/><text>&b;</text>')}`;
    await writeFile(wide, Buffer.from(laughs, 'utf16le'));
    const heavy = join(fake.root, 'heavy.svg');
    await writeFile(heavy, svg('<path d="M0 0L1 1"/>'.repeat(10001)));
    for (const [path, reason] of [
      [wide, /^That SVG is written in UTF-16, and Tessalind reads drawings written in UTF-8 only\./],
      [heavy, /^That SVG cannot print as an ornament: it holds more than 10000 paths/],
    ]) {
      fake.answerNextDialog(path);
      await choose.click();
      await waitUntil(async () => reason.test(await page.getByTestId('notice').textContent()), `the notice for ${path}`);
    }
    assert.deepEqual(await images(folder), []);

    const band = join(fake.root, 'band.svg');
    await writeFile(band, svg('<path d="M0 25L200 0L400 25L200 50Z"/><circle cx="200" cy="25" r="10"/>'));
    fake.answerNextDialog(band);
    const before = previews(fake).length;
    await choose.click();
    await setup.getByRole('button', { name: 'Remove the custom scene break artwork' }).waitFor();
    const sample = await sampleWhere(fake, before, (c) => c.style.customOrnaments.scene.file !== '');
    const { file, widthEm } = sample.style.customOrnaments.scene;
    assert.match(file, /^[0-9a-f-]{36}\.svg$/);
    assert.equal(widthEm, 8, 'a band eight times as wide as high gets room');
    assert.equal(sample.args.bundle, folder);
    assert.deepEqual(await images(folder), [file]);
    assert.equal(await setup.getByRole('combobox', { name: 'Scene break', exact: true }).count(), 0, 'the built-in choice is hidden while artwork is set');

    await setup.getByRole('button', { name: 'Remove the custom scene break artwork' }).click();
    await choose.waitFor();
    // The file goes once the new style is set, after the button has changed back.
    await waitUntil(async () => (await images(folder)).length === 0, 'the artwork file to be removed');
  } finally {
    await close();
  }
});

test('removing the book’s art keeps the file while a chapter still names it, and Save as takes it along', async () => {
  const { page, fake, setup, open, folder, close } = await openSetup();
  try {
    await open('Ornaments');
    await setup.getByLabel('Placement', { exact: true }).selectOption('banner');
    const png = join(fake.root, 'banner.png');
    await writeFile(png, makePng(300, 100, (x) => [x % 256, 40, 90, 255]));
    fake.answerNextDialog(png);
    await setup.getByRole('button', { name: 'Choose', exact: true }).click();
    await setup.getByRole('button', { name: 'Replace', exact: true }).waitFor();
    const [file] = await images(folder);
    assert.ok(file);
    await setup.getByText(/^\d+ ppi\./).waitFor();

    // The chapter's own placement copies the book's art, file included.
    await chooseSection(page, 'The mill');
    const overrides = setup.getByTestId('chapter-overrides');
    await open('Chapter opener artwork');
    await overrides.getByLabel('Placement', { exact: true }).selectOption('mark');
    const chapter = async () => (await storedRows(page, 'chapters')).find((c) => c.title === 'The mill');
    await waitUntil(async () => (await chapter()).print, "the chapter's print settings");
    assert.deepEqual((await chapter()).print, { art: { file, placement: 'mark' } });

    await setup.getByRole('button', { name: 'Remove', exact: true }).first().click();
    await setup.getByText('No artwork chosen').first().waitFor();
    assert.deepEqual(await images(folder), [file], 'the chapter still names it');

    // An SVG cannot be typeset as chapter art: refused before anything is copied.
    const art = join(fake.root, 'art.svg');
    await writeFile(art, svg('<path d="M0 0L10 10Z"/>'));
    fake.answerNextDialog(art);
    await setup.getByRole('button', { name: 'Choose', exact: true }).first().click();
    assert.match(await page.getByTestId('notice').textContent(), /^The typesetter prints chapter artwork and facing pictures from PNG or JPEG/);
    assert.deepEqual(await images(folder), [file]);

    // Saved to a new folder, the project takes its print artwork along.
    const copy = join(fake.root, 'Copy.novel');
    fake.answerNextDialog(copy);
    await page.keyboard.press('Control+Shift+s');
    await page.getByTestId('notice').getByText(`Saved to ${copy}`).waitFor();
    await waitUntil(async () => (await images(copy)).length > 0, "the copy's pictures");
    assert.deepEqual(await images(copy), [file]);
  } finally {
    await close();
  }
});
