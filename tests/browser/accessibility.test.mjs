// axe-core over the main screens in both palettes, and the keyboard paths a writer without a mouse takes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { useServedInterface } from '../lib/served.mjs';
import { ensureProject, seedManuscript, storeImage } from '../lib/app.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { makePng } from '../lib/png.mjs';
import { cutTexts } from '../lib/cut-text.mjs';

const app = useServedInterface();
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** The violations that stop a reader or a keyboard user: serious and critical ones. */
async function blockingViolations(page) {
  await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => ({ id: v.id, targets: v.nodes.map((n) => n.target.join(' ')) }))
    .map((v) => `${v.id}: ${v.targets.join(', ')}`);
}

/** The interface as a first-time writer meets it, in the given palette: no projects, no preferences. */
async function openFresh(page, palette) {
  // Cleared from a static file of the same origin, where nothing holds the database open.
  await page.goto(new URL('/favicon.svg', app.server.url).href);
  await page.evaluate(
    (chrome) =>
      new Promise((resolve) => {
        localStorage.clear();
        localStorage.setItem('novel-app:theme', JSON.stringify({ chrome, editor: chrome }));
        const req = indexedDB.deleteDatabase('novel-app');
        req.onsuccess = req.onerror = req.onblocked = resolve;
      }),
    palette,
  );
  await page.goto(app.server.url);
  await page.waitForFunction(() => !document.getElementById('splash'));
}

for (const palette of ['ink', 'paper']) {
  test(`the main screens have no serious or critical axe findings (${palette})`, async () => {
    const page = await app.browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 820 });
    try {
      await openFresh(page, palette);
      const found = {};
      await page.getByTestId('start-screen').waitFor();
      found.start = await blockingViolations(page);

      await page.getByRole('button', { name: 'New project' }).click();
      const dialog = page.getByRole('dialog', { name: 'New project' });
      found.newProject = await blockingViolations(page);
      await dialog.getByLabel('Title').fill(`Axe ${palette}`);
      await dialog.getByLabel('Title').press('Enter');

      const main = page.getByTestId('main-layout');
      await main.locator('.editor-title', { hasText: 'Opening' }).waitFor();
      found.writing = await blockingViolations(page);

      await main.getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('tab', { name: 'Settings', selected: true }).waitFor();
      found.settings = await blockingViolations(page);

      assert.deepEqual(found, { start: [], newProject: [], writing: [], settings: [] });
    } finally {
      await page.close();
    }
  });
}

/** A book whose names and pictures are as long and as many as a writer's get, for the panels at their narrowest. */
const LONG_CHAPTER = 'The long and winding chapter about the dreadful night at Northanger Abbey in the rain';
const LONG_WORD = 'Supercalifragilisticexpialidociousnessesque';
const WHEN = 'Tuesday 13 October, evening';
const pictureName = (n) => `0a1b2c3d-0000-4000-8000-00000000000${n}.png`;
const para = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const picture = (n, alt) => ({ type: 'bundleImage', attrs: { name: pictureName(n), alt, placement: 'full' } });
// Narrow, middling and wide pictures at the full measure: each print-resolution grade is shown once.
const pictureWidths = [300, 1100, 2400];
const crowdedBook = [
  {
    title: LONG_CHAPTER,
    scenes: [
      {
        title: 'Quay',
        content: JSON.stringify({ type: 'doc', content: [para(`${LONG_WORD} on the 13th.`), picture(0, ''), picture(1, 'A map'), picture(2, 'A view')] }),
        wordCount: 4,
      },
    ],
  },
  { title: 'Departure', scenes: [{ title: 'Tide', content: JSON.stringify({ type: 'doc', content: [para('They left at dawn.')] }), wordCount: 4 }] },
];

/** Elements wider than their box that scroll sideways, or that run past the right edge of the window. */
const overflowing = (page, selector) =>
  page.evaluate((selector) => {
    const out = [];
    for (const el of document.querySelectorAll(selector)) {
      const style = getComputedStyle(el);
      if (el.scrollWidth > el.clientWidth + 1 && /auto|scroll/.test(style.overflowX)) out.push(`${selector} scrolls sideways (${el.scrollWidth} > ${el.clientWidth})`);
      for (const child of el.querySelectorAll('*')) {
        const r = child.getBoundingClientRect();
        const box = el.getBoundingClientRect();
        if (r.width > 0 && r.right > box.right + 1) out.push(`${child.tagName.toLowerCase()}.${child.className} runs ${Math.round(r.right - box.right)} px out of ${selector}`);
      }
    }
    return out;
  }, selector);

for (const palette of ['paper', 'ink']) {
  test(`at 1024 by 700 the crowded panels fit their columns and read at 4.5:1 (${palette})`, async () => {
    const page = await app.browser.context.newPage();
    const fake = await installFakeDesktop(page);
    await page.setViewportSize({ width: 1024, height: 700 });
    try {
      // The book is made on a plain page (a desktop page asks for a folder for a new project).
      const plain = await app.browser.context.newPage();
      try {
        await openFresh(plain, palette);
        await ensureProject(plain, `Crowded ${palette}`);
        await seedManuscript(plain, crowdedBook);
        for (const [n, width] of pictureWidths.entries()) await storeImage(plain, pictureName(n), [...makePng(width, 40, (x) => [x % 256, 90, 160, 255])]);
      } finally {
        await plain.close();
      }
      await page.goto(app.server.url);
      const main = page.getByTestId('main-layout');
      await main.waitFor();
      const found = {};
      const layout = {};
      const cut = {};

      // The writing screen with a picture of each grade: every note is legible.
      await page.locator('.picture-resolution').nth(2).waitFor();
      found.pictures = await blockingViolations(page);
      cut.writing = await cutTexts(page, 'body');

      await main.getByRole('button', { name: 'Spelling', exact: true }).click();
      const spelling = page.locator('.spelling-panel');
      await spelling.getByRole('button', { name: 'Check spelling' }).click();
      await spelling.getByRole('button', { name: LONG_WORD }).click();
      await spelling.getByText(/^No suggestions\.$|Always allow/).first().waitFor();
      found.spelling = await blockingViolations(page);
      layout.spelling = await overflowing(page, 'nav[aria-label="Project"]');
      cut.spelling = await cutTexts(page, 'body');
      // Letters joined to digits are no word to flag.
      assert.equal(await spelling.locator('.spelling-row').count(), 1);

      await main.getByRole('button', { name: 'Timeline', exact: true }).click();
      await page.getByRole('button', { name: 'New event' }).click();
      const when = page.getByLabel('When it happened');
      await when.fill(WHEN);
      await page.getByLabel('Event title').focus();
      found.timeline = await blockingViolations(page);
      // Cut short only with an ellipsis, and the whole time is there under the pointer.
      const whenBox = await when.evaluate((el) => ({ cut: el.scrollWidth > el.clientWidth, overflow: getComputedStyle(el).textOverflow, title: el.title }));
      layout.when = whenBox.cut ? whenBox.overflow === 'ellipsis' && whenBox.title === WHEN : true;
      layout.timeline = await overflowing(page, '.timeline-row');
      // The title keeps a readable width beside a long time: the time goes under it first.
      layout.titleWidth = (await page.getByLabel('Event title').evaluate((el) => el.getBoundingClientRect().width)) >= 150;
      cut.timeline = await cutTexts(page, 'body');

      await main.getByRole('button', { name: 'Ebook Formatting' }).click();
      await page.getByText('1 picture undescribed').waitFor();
      found.ebook = await blockingViolations(page);
      cut.ebook = await cutTexts(page, 'body');

      await main.getByRole('button', { name: 'Print Formatting' }).click();
      await page.getByRole('img', { name: /^Sample page / }).first().waitFor();
      // The section choice is cut to its column, its whole name under the pointer.
      const section = page.getByLabel('Section');
      const long = await section.evaluate((el, name) => [...el.options].find((o) => o.text.includes(name))?.value, LONG_CHAPTER);
      await section.selectOption(long);
      await page.waitForFunction((value) => document.querySelector('.print-bar select')?.value === value, long);
      layout.section = ((await section.getAttribute('title')) ?? '').includes(LONG_CHAPTER);
      found.print = await blockingViolations(page);
      layout.print = await overflowing(page, '.print-scroll');
      cut.print = await cutTexts(page, 'body');

      await main.getByRole('button', { name: 'Compile', exact: true }).click();
      await page.getByRole('heading', { name: 'Include' }).waitFor();
      cut.compile = await cutTexts(page, 'body');

      await main.getByRole('button', { name: 'Search', exact: true }).click();
      await page.getByLabel('Find in manuscript').waitFor();
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      cut.search = await cutTexts(page, 'body');
      // A hit in the text reads at 4.5:1 like any other text.
      await page.getByLabel('Find in manuscript').fill('dawn');
      await page.getByLabel('Find in manuscript').press('Enter');
      await page.getByTestId('search-count').waitFor();
      await page.locator('.search-result-title').first().click();
      await page.locator('.search-hit').first().waitFor();
      found.search = await blockingViolations(page);

      assert.deepEqual(cut, { writing: [], spelling: [], timeline: [], ebook: [], print: [], compile: [], search: [] });
      assert.deepEqual(
        { found, layout },
        { found: { pictures: [], spelling: [], timeline: [], ebook: [], print: [], search: [] }, layout: { spelling: [], when: true, timeline: [], titleWidth: true, section: true, print: [] } },
      );
    } finally {
      await page.close();
      await fake.cleanup();
    }
  });
}

test('the keyboard goes where the writer goes next, and dialogs hold it', async () => {
  const page = await app.browser.context.newPage();
  try {
    await openFresh(page, 'ink');
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? '');

    // Creating a project leaves the caret in its first scene.
    await page.getByRole('button', { name: 'New project' }).click();
    await page.getByRole('dialog', { name: 'New project' }).getByLabel('Title').fill('Keyboard');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.classList.contains('prose-text'));
    await page.keyboard.type('Typed straight away.');
    await page.getByText('Typed straight away.').waitFor();

    // Focus mode hands the keyboard back to the text: letters land there, Space does not leave the mode.
    await page.getByRole('button', { name: 'Enter focus mode' }).click();
    await page.waitForFunction(() => document.activeElement?.classList.contains('prose-text'));
    await page.keyboard.type(' More');
    await page.getByText('Typed straight away. More').waitFor();
    assert.equal(await page.getByTestId('main-layout').evaluate((el) => el.classList.contains('focus-mode')), true);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.focus-mode') && document.activeElement?.classList.contains('prose-text'));

    // Opening Settings moves into it; closing its tab leaves the keyboard on the tab strip, not the page.
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.waitForFunction(() => document.getElementById('inspector-panel')?.contains(document.activeElement));
    await page.getByRole('tab', { name: 'Settings' }).focus();
    await page.keyboard.press('Delete');
    await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'tab');

    // The swatches of one group are one Tab stop; the arrows choose within it.
    await page.getByRole('button', { name: 'Settings' }).click();
    const blue = page.getByRole('radio', { name: 'Characters: blue' });
    await blue.focus();
    await page.keyboard.press('ArrowRight');
    await page.getByRole('radio', { name: 'Characters: green', checked: true }).waitFor();
    assert.equal(await focused(), 'Characters: green');
    await page.keyboard.press('Tab');
    assert.match(await focused(), /^Locations: /);

    // A dialog keeps Tab inside, and closing it gives focus back to the button that opened it.
    const opener = page.getByRole('button', { name: 'About Tessalind' });
    await opener.focus();
    await page.keyboard.press('Enter');
    const about = page.getByRole('dialog');
    await about.waitFor();
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
      assert.equal(await about.evaluate((d) => d.contains(document.activeElement)), true, `Tab ${i} left the dialog`);
    }
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'About Tessalind');

    // The project menu answers the arrows and starts on its first item.
    await page.locator('.project-title').click();
    const menu = page.getByRole('menu', { name: 'Projects' });
    await menu.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menuitem');
    const first = await focused();
    await page.keyboard.press('ArrowDown');
    assert.notEqual(await focused(), first);
    await page.keyboard.press('ArrowUp');
    assert.equal(await focused(), first);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
  } finally {
    await page.close();
  }
});

test('every menu answers the arrows and Escape and closes when the keyboard leaves; every stop has a name and a ring', async () => {
  const page = await app.browser.context.newPage();
  await page.setViewportSize({ width: 1024, height: 700 });
  try {
    await openFresh(page, 'paper');
    await ensureProject(page, 'Menus');
    await seedManuscript(page, Array.from({ length: 14 }, (_, i) => ({ title: `Chapter ${i + 1}`, scenes: [{ title: 'Scene', content: JSON.stringify({ type: 'doc', content: [] }) }] })));
    await page.reload();
    const main = page.getByTestId('main-layout');
    await main.waitFor();
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent?.trim() ?? '');
    const ringed = () => page.evaluate(() => document.activeElement?.matches(':focus-visible') ?? false);
    const binderScroll = () => page.evaluate(() => document.querySelector('.binder-scroll')?.scrollTop ?? -1);

    for (const [opener, name, items] of [
      ['Front matter', 'New front matter page', ['Dedication', 'Copyright', 'Epigraph']],
      ['Back matter', 'New back matter page', ['Afterword', 'Acknowledgements', 'About the author']],
    ]) {
      const button = page.getByRole('button', { name: opener, exact: true });
      await button.scrollIntoViewIfNeeded();
      await button.focus();
      await page.keyboard.press('Enter');
      const menu = page.getByRole('menu', { name });
      await menu.waitFor();
      const before = await binderScroll();
      assert.equal(await focused(), items[0]);
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), items[1], `${name}: ArrowDown`);
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), items[2]);
      await page.keyboard.press('ArrowUp');
      assert.equal(await focused(), items[1]);
      // The arrows move the keyboard, not the binder (the back matter menu, at the foot, may scroll to show an item).
      if (opener === 'Front matter') assert.equal(await binderScroll(), before, 'the arrows scrolled the binder');
      // Escape closes it and gives the keyboard back to its button, with the ring showing.
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      assert.equal(await focused(), opener);
      assert.equal(await ringed(), true, `${name}: no ring after Escape`);
      // Focus that leaves the menu closes it.
      await page.keyboard.press('Enter');
      await menu.waitFor();
      await page.getByLabel('Filter the manuscript by name').focus();
      await menu.waitFor({ state: 'detached' });
    }

    // The entry finder gives the keyboard back to its button with the ring showing.
    await page.getByRole('button', { name: 'Open an entry' }).click();
    await page.getByLabel('Find or create').waitFor();
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Open an entry');
    assert.equal(await ringed(), true, 'no ring on the entry finder button after Escape');

    // Every place the keyboard stops has a name, the panel handles included.
    const unnamed = await page.evaluate(() =>
      [...document.querySelectorAll('[role=separator][tabindex], [tabindex="0"]')]
        .filter((el) => !(el.getAttribute('aria-label') ?? el.textContent ?? '').trim())
        .map((el) => el.outerHTML.slice(0, 80)),
    );
    assert.deepEqual(unnamed, []);

    // The compiled preview is a stop of its own, so the keyboard can scroll it.
    await main.getByRole('button', { name: 'Compile', exact: true }).click();
    const preview = page.getByRole('region', { name: 'Compiled preview' });
    await preview.waitFor();
    assert.equal(await preview.getAttribute('tabindex'), '0');
  } finally {
    await page.close();
  }
});

test('the writing area scrolls only once the text passes the middle, at common window sizes', async () => {
  const page = await app.browser.context.newPage();
  try {
    await openFresh(page, 'ink');
    await page.getByRole('button', { name: 'New project' }).click();
    await page.getByRole('dialog', { name: 'New project' }).getByLabel('Title').fill('Scroll');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.classList.contains('prose-text'));
    for (const [width, height] of [
      [1400, 900],
      [1024, 700],
    ]) {
      await page.setViewportSize({ width, height });
      await page.keyboard.type('A line of text. ');
      await page.keyboard.press('Enter');
      const overflow = await page.locator('.writing-area').evaluate((el) => el.scrollHeight - el.clientHeight);
      assert.ok(overflow <= 0, `${width}x${height}: the writing area overflows by ${overflow}px`);
    }
  } finally {
    await page.close();
  }
});

test('the close dialog keeps each button label on one line in a 1024-pixel window', async () => {
  const page = await app.browser.context.newPage();
  const { installFakeDesktop } = await import('../lib/desktop-fake.mjs');
  const fake = await installFakeDesktop(page);
  try {
    await page.setViewportSize({ width: 1024, height: 700 });
    await openFresh(page, 'ink');
    fake.answerNextDialog(`${fake.root}/Cramped`);
    await page.getByRole('button', { name: 'New project' }).click();
    await page.getByRole('dialog', { name: 'New project' }).getByLabel('Title').fill('Cramped');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.classList.contains('prose-text'));
    await page.keyboard.type('Unsaved words.');
    await page.getByTestId('save-state').getByText('Saved').waitFor();
    await page.evaluate(() => window.__tessalindFakeEmit('event:tessalind://close-requested', null));
    const dialog = page.getByRole('dialog', { name: 'Close Tessalind?' });
    await dialog.waitFor();
    const lines = await dialog.locator('.modal-footer button').evaluateAll((buttons) =>
      buttons.map((b) => {
        const style = getComputedStyle(b);
        const line = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.2;
        return [b.textContent, Math.round((b.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) / line)];
      }),
    );
    for (const [label, count] of lines) assert.equal(count, 1, `"${label}" takes ${count} lines`);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});
