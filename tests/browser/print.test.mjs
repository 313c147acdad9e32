// The print panel against the test desktop: the live sample's wait and its dropped results, the full
// book streamed page by page into spreads, Export PDF, and the plain browser's word on the typesetter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { ensureProject, folderlessProject } from '../lib/app.mjs';
import { previews, printChapters } from '../lib/print-book.mjs';
import { pageTimersPast, waitUntil } from '../lib/wait.mjs';

const app = useServedInterface();
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const sampleImages = (page) => page.getByRole('img', { name: /^Sample page / });

/** The addresses of the sample's page images on screen. */
const sampleSources = (page) => page.evaluate(() => [...document.querySelectorAll('img[alt^="Sample page"]')].map((i) => i.src));

/** Waits until the sample on screen is a new one: images shown, none of them among `old`. */
const newSampleShown = (page, old) =>
  page.waitForFunction(
    (old) => {
      const shown = [...document.querySelectorAll('img[alt^="Sample page"]')].map((i) => i.src);
      return shown.length > 0 && shown.every((src) => !old.includes(src));
    },
    old,
  );

/** Waits until the full book's pages 1 to `n` are read and on screen (the list holds the pages near
 * the view, and a book of a few pages is near it wherever it is scrolled). */
const fullPagesShown = (page, n) =>
  page.waitForFunction((n) => {
    const alts = new Set([...document.querySelectorAll('.print-full-page img')].map((i) => i.alt));
    return Array.from({ length: n }, (_, i) => `Page ${i + 1}`).every((a) => alts.has(a));
  }, n);

/** Waits until the spread viewer's pages have been read (a page being read is a blank box). */
const spreadRead = (page) => page.waitForFunction(() => !document.querySelector('[data-testid="spread-viewer"] [data-page-waiting]'));

/** A desktop page with a seeded book, open on the print view with its first sample shown. */
async function openPrint(setup) {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  setup?.(fake);
  // Page images are PNG object addresses; keep count of those not yet released.
  await page.addInitScript(() => {
    window.__livePages = new Set();
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      const url = create(blob);
      if (blob?.type === 'image/png') window.__livePages.add(url);
      return url;
    };
    URL.revokeObjectURL = (url) => {
      window.__livePages.delete(url);
      revoke(url);
    };
  });
  await folderlessProject(app, printChapters);
  await page.goto(app.server.url);
  await page.getByTestId('main-layout').waitFor();
  await page.getByRole('button', { name: 'Print Formatting' }).click();
  await sampleImages(page).first().waitFor();
  const close = async () => {
    await page.close();
    await fake.cleanup();
  };
  return { page, fake, close };
}

/** Picks two values of a select within one task, far inside the sample's 120 ms wait. */
const chooseTwice = (page, label, first, second) =>
  page.evaluate(
    ([label, values]) => {
      const target = [...document.querySelectorAll('[data-testid="print-setup"] label')].find((l) => l.textContent.startsWith(label)).querySelector('select');
      for (const v of values) {
        target.value = v;
        target.dispatchEvent(new Event('change', { bubbles: true }));
      }
    },
    [label, [first, second]],
  );

test('the live sample', async (t) => {
  await t.test('two changes within 120 ms typeset one sample, with the later setting', async () => {
    const { page, fake, close } = await openPrint();
    try {
      const before = previews(fake).length;
      await chooseTwice(page, 'Trim size', '5x8', '5.5x8.5');
      await waitUntil(() => previews(fake).length > before, 'a sample preview');
      // A sample for the first change, or a second one for the later, would be asked for within the
      // sample's 120 ms wait of the changes.
      await pageTimersPast(page, 120);
      const after = previews(fake).slice(before);
      assert.equal(after.length, 1, `${after.length} sample previews`);
      assert.equal(after[0].style.page.trimId, '5.5x8.5');
      // The sample is one section set without a blank page before it or a contents page.
      assert.equal(after[0].style.chaptersRecto, false);
      assert.equal(after[0].document.sceneCount, 1);
      assert.equal(await page.getByTestId('print-header-line').textContent(), '5.5 × 8.5″ · about 24 pages · gutter 0.750″ · measure 4.25″');
    } finally {
      await close();
    }
  });

  await t.test('a result that arrives after a further change is dropped', async () => {
    let release;
    const held = new Promise((r) => (release = r));
    const { page, fake, close } = await openPrint((f) => {
      f.typeset.pagesFor = (call) => (call.style.page.trimId === '5x8' ? 4 : 2);
      f.typeset.before = (call) => (call.style.page.trimId === '5x8' ? held : undefined);
    });
    try {
      const trim = page.getByTestId('print-setup').getByLabel('Trim size');
      await trim.selectOption('5x8');
      await waitUntil(() => previews(fake).some((c) => c.style.page.trimId === '5x8'), 'the 5x8 sample');
      await trim.selectOption('6.14x9.21');
      await waitUntil(() => previews(fake).some((c) => c.style.page.trimId === '6.14x9.21'), 'the 6.14x9.21 sample');
      await page.waitForFunction(() => document.querySelectorAll('img[alt^="Sample page"]').length === 2);
      release();
      // The held job's folder goes once its result is back; a task later it has been dealt with.
      await waitUntil(async () => (await readdir(fake.folders.Temp)).length === 0, 'the held job to end');
      await pageTimersPast(page, 0);
      assert.equal(await sampleImages(page).count(), 2, 'the superseded sample stays dropped');
      assert.deepEqual(await readdir(fake.folders.Temp), [], 'every job folder was removed');
    } finally {
      release();
      await close();
    }
  });

  await t.test('a failed sample says why and takes away the pages it showed', async () => {
    const { page, close } = await openPrint((f) => {
      f.typeset.before = (call) => {
        if (call.style.page.trimId === '5x8') throw new Error('the margins leave no room for text');
      };
    });
    try {
      const trim = page.getByTestId('print-setup').getByLabel('Trim size');
      await trim.selectOption('5x8');
      await page.getByTestId('print-sample-error').getByText('The sample could not be set: the margins leave no room for text').waitFor();
      assert.equal(await sampleImages(page).count(), 0, 'no page of the earlier setting stands for this one');
      await trim.selectOption('5.5x8.5');
      await sampleImages(page).first().waitFor();
      assert.equal(await page.getByTestId('print-sample-error').count(), 0);
    } finally {
      await close();
    }
  });
});

test('the full book streams page by page into spreads', async () => {
  const { page, fake, close } = await openPrint((f) => {
    // The whole book starts chapters on the right; the sample does not.
    f.typeset.pagesFor = (call) => (call.style.chaptersRecto ? 5 : 1);
  });
  try {
    await page.getByRole('button', { name: 'Full book' }).click();
    await fullPagesShown(page, 5);
    assert.match(await page.getByTestId('print-header-line').textContent(), / · 5 pages · /);
    // Pages are decoded as they come into view: each one shows its own image once it is there.
    for (const img of await page.locator('.print-full-page img').all()) {
      await img.scrollIntoViewIfNeeded();
      await img.evaluate((i) => (i.complete && i.naturalWidth > 0) || new Promise((r) => i.addEventListener('load', r, { once: true })));
    }
    const widths = await page.locator('.print-full-page img').evaluateAll((imgs) => imgs.map((i) => [i.alt, i.naturalWidth]));
    assert.deepEqual(widths, [1, 2, 3, 4, 5].map((n) => [`Page ${n}`, 10 + n]));

    await page.getByRole('button', { name: 'Spreads' }).click();
    const viewer = page.getByTestId('spread-viewer');
    const spread = () =>
      Promise.all(['verso', 'recto'].map((side) => viewer.getByTestId(`spread-${side}`).evaluate((el) => el.querySelector('img')?.alt ?? null)));
    const seen = [];
    for (let k = 0; k < 3; k++) {
      await viewer.getByText(`5 pages · spread ${k + 1} of 3`).waitFor();
      await spreadRead(page);
      seen.push(await spread());
      await page.keyboard.press('ArrowRight');
    }
    assert.deepEqual(seen, [[null, 'Page 1'], ['Page 2', 'Page 3'], ['Page 4', 'Page 5']]);
    // Past the last spread nothing moves; on the slider an arrow key steps once.
    await viewer.getByText('5 pages · spread 3 of 3').waitFor();
    await viewer.getByRole('slider', { name: 'Which spread' }).press('ArrowLeft');
    await viewer.getByText('5 pages · spread 2 of 3').waitFor();
    // The guides of a trimmed sheet: no trim line (the page is the trim), the safe area, then the text block on demand.
    assert.equal(await viewer.locator('.guide-trim').count(), 0);
    assert.equal(await viewer.locator('.guide-safe').count(), 2);
    await viewer.getByLabel('Your margins').check();
    assert.equal(await viewer.locator('.guide-text').count(), 2);
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    // The pages stay in the job's folder, read as they come into view, while the list shows them ...
    await fullPagesShown(page, 5);
    assert.equal((await readdir(fake.folders.Temp)).length, 1);
    // ... and the folder goes when the view closes.
    await page.getByRole('button', { name: 'Manuscript' }).click();
    await page.getByTestId('print-panel').waitFor({ state: 'detached' });
    await waitUntil(async () => (await readdir(fake.folders.Temp)).length === 0, 'the job folder to go');
  } finally {
    await close();
  }
});

test('the spread guides show their tips over their lines and tell a screen reader what they mean', async () => {
  const { page, close } = await openPrint((f) => {
    f.typeset.pagesFor = (call) => (call.style.chaptersRecto ? 3 : 1);
  });
  try {
    await page.getByRole('button', { name: 'Full book' }).click();
    await fullPagesShown(page, 3);
    await page.getByRole('button', { name: 'Spreads' }).click();
    const viewer = page.getByTestId('spread-viewer');
    await viewer.getByLabel('Your margins').check();
    const recto = viewer.getByTestId('spread-recto');
    const safeName = "Safe area: The printer's minimum margin — nothing may cross this";
    await recto.getByRole('img', { name: safeName }).waitFor();
    await recto.getByRole('img', { name: 'Your margins: Where the text block sits, as set in the panel' }).waitFor();

    // What the pointer meets: the tip's guide on each of a box's lines, the page itself inside and between them.
    const hits = await recto.evaluate((pageBox) => {
      const at = (x, y) => {
        const el = document.elementFromPoint(x, y);
        return el?.closest('.sheet-guide')?.getAttribute('title') ?? el?.tagName;
      };
      const lines = (guide) => {
        const r = guide.getBoundingClientRect();
        const midX = (r.left + r.right) / 2;
        const midY = (r.top + r.bottom) / 2;
        return [at(r.left + 0.5, midY), at(r.right - 0.5, midY), at(midX, r.top + 0.5), at(midX, r.bottom - 0.5)];
      };
      const safe = pageBox.querySelector('.guide-safe');
      const text = pageBox.querySelector('.guide-text');
      const s = safe.getBoundingClientRect();
      const t = text.getBoundingClientRect();
      return {
        safe: lines(safe),
        text: lines(text),
        middle: at((t.left + t.right) / 2, (t.top + t.bottom) / 2),
        between: at((s.left + t.left) / 2, (t.top + t.bottom) / 2),
      };
    });
    const safeTip = "The printer's minimum margin — nothing may cross this";
    const textTip = 'Where the text block sits, as set in the panel';
    assert.deepEqual(hits, { safe: Array(4).fill(safeTip), text: Array(4).fill(textTip), middle: 'IMG', between: 'IMG' });

    // The viewer, guides included, has nothing that stops a screen reader.
    await page.addScriptTag({ content: axeSource });
    const found = await page.evaluate(async () =>
      (await window.axe.run(document.querySelector('[data-testid="spread-viewer"]'), { resultTypes: ['violations'] })).violations
        .filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`),
    );
    assert.deepEqual(found, []);
  } finally {
    await close();
  }
});

test('page images are released when superseded and when the view closes', async () => {
  const { page, fake, close } = await openPrint((f) => {
    f.typeset.pagesFor = (call) => (call.style.chaptersRecto ? 5 : 2);
  });
  try {
    const live = () => page.evaluate(() => window.__livePages.size);
    await page.waitForFunction(() => document.querySelectorAll('img[alt^="Sample page"]').length === 2);
    for (const trim of ['5x8', '6x9', '5x8']) {
      const old = await sampleSources(page);
      await page.getByTestId('print-setup').getByLabel('Trim size').selectOption(trim);
      await newSampleShown(page, old);
    }
    assert.equal(await live(), 2, 'only the sample on screen holds page images');
    await page.getByRole('button', { name: 'Full book' }).click();
    await fullPagesShown(page, 5);
    assert.equal(await live(), 7);
    // A new setting brings the sample back and lets the whole book go.
    const old = await sampleSources(page);
    await page.getByTestId('print-setup').getByLabel('Print on an oversized sheet for bleed').check();
    await page.getByRole('img', { name: 'Page 5' }).waitFor({ state: 'detached' });
    await newSampleShown(page, old);
    assert.equal(await live(), 2);
    await page.getByRole('button', { name: 'Manuscript' }).click();
    await page.getByTestId('print-panel').waitFor({ state: 'detached' });
    assert.equal(await live(), 0);
  } finally {
    await close();
  }
});

test('a long book holds only the pages near the view, reads each as it comes near, and lets all go on leaving', async () => {
  const { page, fake, close } = await openPrint((f) => {
    f.typeset.pagesFor = (call) => (call.style.chaptersRecto ? 60 : 1);
  });
  try {
    const live = () => page.evaluate(() => window.__livePages.size);
    const pageReads = () => fake.calls.filter((c) => c === 'plugin:fs|read_file').length;
    const readsBefore = pageReads();
    await page.getByRole('button', { name: 'Full book' }).click();
    await page.getByRole('button', { name: 'Spreads' }).waitFor();
    await fullPagesShown(page, 3);
    const list = () =>
      page.evaluate(() => {
        const scroller = document.querySelector('.print-scroll');
        const figures = [...document.querySelectorAll('.print-full-page')];
        return { figures: figures.length, height: figures[0].getBoundingClientRect().height, span: scroller.scrollHeight, alts: figures.map((f) => f.querySelector('img')?.alt) };
      });
    const top = await list();
    assert.ok(top.figures < 20, `${top.figures} pages in the document`);
    assert.ok(top.span > 60 * top.height, 'the scroll spans the whole book');
    assert.ok(pageReads() - readsBefore < 20, `${pageReads() - readsBefore} page files read`);
    assert.ok((await live()) <= top.figures + 1, 'only the pages in the document (and the sample) hold images');

    await page.locator('.print-scroll').evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    await page.getByRole('img', { name: 'Page 60' }).waitFor();
    const end = await list();
    assert.equal(end.alts.includes('Page 1'), false);
    assert.ok(end.span === top.span, 'scrolling does not change the book’s length');
    await page.waitForFunction(() => !document.querySelector('[data-page-waiting]'));
    assert.ok((await live()) <= end.figures + 1);

    // The spread viewer holds the spread shown and its neighbours.
    await page.getByRole('button', { name: 'Spreads' }).click();
    const viewer = page.getByTestId('spread-viewer');
    await viewer.getByRole('slider', { name: 'Which spread' }).fill('15');
    await viewer.getByText('60 pages · spread 16 of 31').waitFor();
    await spreadRead(page);
    assert.deepEqual(await viewer.locator('img[alt^="Page"]').evaluateAll((imgs) => imgs.map((i) => i.alt)), ['Page 30', 'Page 31']);
    assert.ok((await live()) <= 6 + 1, `${await live()} page images held`);

    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Manuscript' }).click();
    await page.getByTestId('print-panel').waitFor({ state: 'detached' });
    assert.equal(await live(), 0);
    await waitUntil(async () => (await readdir(fake.folders.Temp)).length === 0, 'the job folder to go');
  } finally {
    await close();
  }
});

test('a book with nothing in it has nothing to print', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await folderlessProject(app, [{ title: 'Empty', scenes: [{ title: 'Nothing yet', content: '', wordCount: 0 }] }]);
    await page.goto(app.server.url);
    await page.getByTestId('main-layout').waitFor();
    await page.getByRole('button', { name: 'Print Formatting' }).click();
    await page.getByText('Nothing to print').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Full book' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: 'Export PDF' }).isDisabled(), true);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});

test('Export PDF writes where the writer chose and says so', async () => {
  const { page, fake, close } = await openPrint();
  try {
    const out = `${fake.root}/The salt road.pdf`;
    fake.typeset.warnings = ['A line is too long on page 2.'];
    fake.answerNextDialog(out);
    await page.getByRole('button', { name: 'Export PDF' }).click();
    await page.getByTestId('notice').getByText(`Exported to ${out}. A line is too long on page 2.`).waitFor();
    const pdf = fake.typeset.calls.find((c) => c.command === 'typeset_pdf');
    assert.equal(pdf.args.bundle, null, 'a project without a folder stages nothing');
    assert.deepEqual(await readdir(fake.folders.Temp), []);
  } finally {
    await close();
  }
});

test('in the plain browser the print view says the typesetter needs the desktop program', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.goto(app.server.url);
    await ensureProject(page);
    await page.getByRole('button', { name: 'Print Formatting' }).click();
    await page.getByTestId('print-panel').getByText('The typesetter needs the desktop program').waitFor();
  } finally {
    await page.close();
  }
});
