// axe-core over the main screens in both palettes, and the keyboard paths a writer without a mouse takes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { useServedInterface } from '../lib/served.mjs';

const app = useServedInterface();
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/**
 * The editor's "Auto" chip is named "Toggle automatic name linking" on purpose: the short chip text is the
 * abbreviation of the longer name a screen reader announces.
 */
const accepted = [['label-content-name-mismatch', 'button[title="Auto-linking names"]'], ['label-content-name-mismatch', 'button[title="Auto-linking off"]']];

/** The violations that stop a reader or a keyboard user: serious and critical ones. */
async function blockingViolations(page) {
  await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => ({ id: v.id, targets: v.nodes.map((n) => n.target.join(' ')).filter((t) => !accepted.some(([id, at]) => id === v.id && at === t)) }))
    .filter((v) => v.targets.length > 0)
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
