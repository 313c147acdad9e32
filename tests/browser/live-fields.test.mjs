// Fields stored at every keystroke, typed at machine speed and left at once: what each field showed is
// what the database holds, in the story bible, the timeline and the scene fields.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { reloadShell, seededPage, storedRows } from '../lib/app.mjs';
import { waitUntil } from '../lib/wait.mjs';

const app = useServedInterface();
const doc = (text) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });
const freshPage = () => seededPage(app, [{ title: 'One', scenes: [{ title: 'Arrival', content: doc('a'), wordCount: 1 }] }]);
const rail = (page, name) => page.getByRole('navigation', { name: 'Views' }).getByRole('button', { name, exact: true }).click();

const FIRST = "Clergyman, his father's second son";
const SECOND = 'Tall, and stoops in doorways';

/** Clicks into a field, types without pause and tabs away at once. */
async function typeAndTab(page, field, text) {
  await field.click();
  await page.keyboard.type(text);
  await page.keyboard.press('Tab');
}

/** Waits until the stored rows give `expected`; on a timeout the assertion shows what is stored. */
async function stored(page, read, expected) {
  await waitUntil(async () => JSON.stringify(await read()) === JSON.stringify(expected), 'the stored text', 5000).catch(() => {});
  assert.deepEqual(await read(), expected);
}

/** Runs in the page before its own scripts: every database transaction begun after `pagehide` fails. */
function loseWritesStartedWhileGoing() {
  let going = false;
  addEventListener('pagehide', () => (going = true));
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (...args) {
    const tx = transaction.apply(this, args);
    if (going) tx.abort();
    return tx;
  };
}

describe('live fields keep every keystroke', { concurrency: false }, () => {
  test('story bible fields', async () => {
    const page = await freshPage();
    try {
      await rail(page, 'Characters');
      await page.getByTestId('entry-list').locator('.entry-list-new').click();
      const entry = page.getByTestId('entry-page');
      await entry.getByRole('heading', { name: 'New character' }).waitFor();
      await typeAndTab(page, entry.getByLabel('Age', { exact: true }), FIRST);
      await typeAndTab(page, entry.getByLabel('Occupation', { exact: true }), SECOND);
      const values = async () => {
        const [row] = await storedRows(page, 'entities');
        return Object.fromEntries(row.fields.filter((f) => f.label === 'Age' || f.label === 'Occupation').map((f) => [f.label, f.value]));
      };
      await stored(page, values, { Age: FIRST, Occupation: SECOND });
      assert.equal(await entry.getByLabel('Age', { exact: true }).inputValue(), FIRST);
    } finally {
      await page.close();
    }
  });

  test('timeline titles, and a view left at once', async () => {
    const page = await freshPage();
    try {
      await rail(page, 'Timeline');
      const timeline = page.getByTestId('timeline');
      await timeline.getByRole('button', { name: 'New event' }).click();
      const row = timeline.getByTestId('timeline-row').first();
      await row.waitFor();
      await row.getByLabel('Event title').fill('');
      await typeAndTab(page, row.getByLabel('Event title'), FIRST);
      await row.getByLabel('When it happened').click();
      await page.keyboard.type(SECOND);
      await rail(page, 'Manuscript');
      const events = async () => (await storedRows(page, 'events')).map((e) => [e.title, e.whenLabel]);
      await stored(page, events, [[FIRST, SECOND]]);
    } finally {
      await page.close();
    }
  });

  test('scene fields', async () => {
    const page = await freshPage();
    try {
      for (const name of ['Story day', 'Thread']) {
        await page.getByRole('button', { name: 'Add a field' }).click();
        const dialog = page.getByRole('dialog', { name: 'Add a field' });
        await dialog.getByPlaceholder('Story day').fill(name);
        await dialog.getByRole('button', { name: 'Add field' }).click();
        await page.getByLabel(name).and(page.locator('input')).waitFor();
      }
      const field = (name) => page.getByLabel(name).and(page.locator('input'));
      await typeAndTab(page, field('Story day'), FIRST);
      await typeAndTab(page, field('Thread'), SECOND);
      const values = async () => {
        const [scene] = await storedRows(page, 'scenes');
        return Object.values(scene.fields ?? {}).sort();
      };
      await stored(page, values, [FIRST, SECOND].sort());
      assert.equal(await field('Story day').inputValue(), FIRST);
    } finally {
      await page.close();
    }
  });

  test('a page reloaded right after typing keeps every keystroke of each kind of field', async () => {
    const cases = [
      {
        what: 'a story bible field',
        open: async (page) => {
          await rail(page, 'Characters');
          await page.getByTestId('entry-list').locator('.entry-list-new').click();
          await page.getByTestId('entry-page').getByRole('heading', { name: 'New character' }).waitFor();
          return page.getByTestId('entry-page').getByLabel('Age', { exact: true });
        },
        read: async (page) => (await storedRows(page, 'entities'))[0]?.fields.find((f) => f.label === 'Age')?.value,
      },
      {
        what: 'an event title',
        open: async (page) => {
          await rail(page, 'Timeline');
          await page.getByTestId('timeline').getByRole('button', { name: 'New event' }).click();
          const title = page.getByTestId('timeline-row').first().getByLabel('Event title');
          await title.fill('');
          return title;
        },
        read: async (page) => (await storedRows(page, 'events'))[0]?.title,
      },
      {
        what: 'a scene field',
        open: async (page) => {
          await page.getByRole('button', { name: 'Add a field' }).click();
          const dialog = page.getByRole('dialog', { name: 'Add a field' });
          await dialog.getByPlaceholder('Story day').fill('Thread');
          await dialog.getByRole('button', { name: 'Add field' }).click();
          return page.getByLabel('Thread').and(page.locator('input'));
        },
        read: async (page) => Object.values((await storedRows(page, 'scenes'))[0]?.fields ?? {})[0],
      },
    ];
    // As in the desktop window, a database write started while the page goes may also be lost: the
    // text kept in local storage is stored at the next start.
    for (const losing of [false, true]) {
      for (const c of cases) {
        const page = await freshPage();
        try {
          if (losing) await page.addInitScript(loseWritesStartedWhileGoing);
          const field = await c.open(page);
          await typeAndTab(page, field, FIRST);
          await reloadShell(page);
          assert.equal(await c.read(page), FIRST, `${c.what}${losing ? ', writes started while going lost' : ''}`);
        } finally {
          await page.close();
        }
      }
    }
  });
});
