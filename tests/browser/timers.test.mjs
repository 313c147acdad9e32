// The shell on the page's own clock: the notice line, a sprint running out, the window-wide keys for
// search and focus mode, the Progress panel and About.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { waitUntil } from '../lib/wait.mjs';

const app = useServedInterface(async () => {
  const page = await app.browser.context.newPage();
  await page.goto(app.server.url);
  await page.getByTestId('start-screen').getByRole('button', { name: 'New project' }).click();
  const dialog = page.getByRole('dialog', { name: 'New project' });
  await dialog.getByLabel('Title').fill('The salt road');
  await dialog.getByRole('button', { name: 'Create' }).click();
  await page.getByTestId('main-layout').waitFor();
  await page.close();
});

async function openWithClock() {
  const page = await app.browser.context.newPage();
  await page.clock.install();
  await page.goto(app.server.url);
  await page.getByTestId('main-layout').waitFor();
  return page;
}

test('a notice clears 7 s after it was set, and a newer notice starts the wait again', async () => {
  const page = await openWithClock();
  try {
    const notice = page.getByTestId('notice');
    await page.locator('body').press('Control+z');
    await notice.getByText('Nothing to undo.').waitFor();
    await page.clock.runFor(5000);
    assert.equal(await notice.count(), 1);
    // The same text again is a new notice with its own 7 s.
    await page.locator('body').press('Control+z');
    await page.clock.runFor(5000);
    assert.equal(await notice.count(), 1, 'the replaced notice keeps its own 7 s');
    await page.clock.runFor(2100);
    await notice.waitFor({ state: 'detached' });
  } finally {
    await page.close();
  }
});

test('Ctrl+F opens the search rail', async () => {
  const page = await openWithClock();
  try {
    const search = page.getByRole('button', { name: 'Search', exact: true });
    assert.equal(await search.getAttribute('aria-pressed'), 'false');
    await page.locator('body').press('Control+f');
    await page.waitForFunction(() => document.querySelector('[aria-label="Search"]')?.getAttribute('aria-pressed') === 'true');
  } finally {
    await page.close();
  }
});

test('a one-minute sprint ends by itself with its result', async () => {
  const page = await openWithClock();
  try {
    await page.getByRole('button', { name: 'Start a sprint' }).click();
    const dialog = page.getByRole('dialog', { name: 'Writing sprint' });
    await dialog.getByLabel('Custom length in minutes').fill('1');
    await dialog.getByRole('button', { name: 'Start' }).click();
    const bar = page.getByTestId('sprint-bar');
    await bar.getByText('1:00').waitFor();
    await page.clock.runFor(30_000);
    await bar.getByText('0:30').waitFor();
    await page.clock.runFor(31_000);
    const end = page.getByRole('dialog', { name: 'Sprint finished' });
    await end.getByText('1 minute · 0 words').waitFor();
    await bar.getByText('Sprint over').waitFor();
    await end.getByRole('button', { name: 'Done' }).click();
    await bar.waitFor({ state: 'detached' });
  } finally {
    await page.close();
  }
});

test('focus mode washes out and disables the rail and side panels until Escape', async () => {
  const page = await openWithClock();
  try {
    const layout = page.getByTestId('main-layout');
    await page.getByRole('button', { name: 'Focus mode' }).click();
    await layout.and(page.locator('.focus-mode')).waitFor();
    const exit = page.getByRole('button', { name: 'Leave focus mode' }).last();
    await exit.waitFor();
    // The rail and both side panels are inert: nothing in them can be reached or pressed.
    assert.equal(await page.locator('.rail').evaluate((el) => el.closest('[inert]') !== null), true);
    assert.equal(await page.locator('.right-panel').evaluate((el) => el.inert), true);
    // The blur eases in over 0.22 s.
    await page.waitForFunction(() => getComputedStyle(document.querySelector('.right-panel')).filter === 'blur(7px)');

    await page.locator('body').press('Escape');
    await layout.and(page.locator('.focus-mode')).waitFor({ state: 'detached' });
    assert.equal(await page.locator('.right-panel').evaluate((el) => el.inert), false);
  } finally {
    await page.close();
  }
});

test('the About dialog shows the program icon', async () => {
  const page = await openWithClock();
  try {
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.getByRole('button', { name: 'About Tessalind' }).click();
    const icon = page.getByRole('dialog', { name: 'About Tessalind' }).locator('img.about-icon');
    await page.waitForFunction((img) => img.complete, await icon.elementHandle());
    assert.ok((await icon.evaluate((img) => img.naturalWidth)) > 0);
  } finally {
    await page.close();
  }
});

test('the Progress panel shows today against 30 days, and 12 months', async () => {
  const page = await openWithClock();
  try {
    await page.getByRole('button', { name: 'View progress' }).click();
    const panel = page.getByTestId('progress-panel');
    await panel.getByText('words today').waitFor();
    await panel.getByText('this week', { exact: false }).waitFor();
    await panel.getByRole('img', { name: 'Words written across the last 30 entries' }).waitFor();
    assert.equal(await panel.locator('.progress-chart rect').count(), 30);
    await panel.getByRole('button', { name: '12 months' }).click();
    await panel.getByText('words this month').waitFor();
    await panel.getByRole('img', { name: 'Words written across the last 12 entries' }).waitFor();
    assert.deepEqual(await panel.locator('dt').allTextContents(), ['Months written', 'Average per month', 'Best month', 'Total this period']);
    assert.equal(await panel.getByText('this week', { exact: false }).count(), 0);
  } finally {
    await page.close();
  }
});

test('in the desktop program focus mode fills the screen and leaving it ends full screen', async () => {
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  try {
    await page.goto(app.server.url);
    await page.getByTestId('main-layout').waitFor();
    await page.getByTestId('status-line').waitFor();
    assert.deepEqual(fake.fullscreen, [], 'opening leaves the window as it is');
    await page.getByRole('button', { name: 'Focus mode' }).click();
    await page.waitForFunction(() => document.querySelector('.focus-mode') !== null);
    await page.locator('.focus-exit').getByRole('button', { name: 'Leave focus mode' }).waitFor();
    await waitUntil(() => fake.fullscreen.length === 1, 'full screen');
    await page.locator('.focus-exit').getByRole('button', { name: 'Leave focus mode' }).click();
    await waitUntil(() => fake.fullscreen.length === 2, 'full screen left');
    assert.deepEqual(fake.fullscreen, [true, false]);
  } finally {
    await page.close();
    await fake.cleanup();
  }
});
