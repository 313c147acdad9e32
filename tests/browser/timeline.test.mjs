import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { seededPage } from '../lib/app.mjs';

const app = useServedInterface();
const doc = (text) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

const freshPage = () =>
  seededPage(app, [
    { title: 'Opening', scenes: [{ title: 'Wreck', content: doc('a'), wordCount: 1 }] },
    { title: 'Middle', scenes: [{ title: 'Storm', content: doc('b'), wordCount: 1 }] },
    { title: 'End', scenes: [{ title: 'Shore', content: doc('c'), wordCount: 1 }] },
  ]);

describe('timeline and notes', { concurrency: false }, () => {
  test('events linked to scenes mark the one the book tells out of order, and filter', async () => {
    const page = await freshPage();
    try {
      await page.getByRole('button', { name: 'Timeline', exact: true }).click();
      const timeline = page.getByTestId('timeline');
      await timeline.getByText('Nothing on the timeline yet').waitFor();
      const rows = timeline.getByTestId('timeline-row');
      // In time: the storm, the wreck, the shore; told: wreck (ch 1), storm (ch 2), shore (ch 3).
      for (const [i, [title, scene]] of [['The storm', 'Storm'], ['The wreck', 'Wreck'], ['Landfall', 'Shore']].entries()) {
        await timeline.getByRole('button', { name: 'New event' }).click();
        await rows.nth(i).waitFor();
        await rows.nth(i).getByLabel('Event title').fill(title);
        await rows.nth(i).getByRole('button', { name: 'More' }).click();
        await rows.nth(i).getByLabel('Scene that depicts this').selectOption({ label: scene });
        await rows.nth(i).getByRole('button', { name: /^Ch / }).waitFor();
      }
      await timeline.getByText('3 events').waitFor();
      const badges = timeline.locator('.timeline-badge');
      assert.deepEqual(await badges.allTextContents(), ['Ch 2', 'Ch 1', 'Ch 3']);
      assert.deepEqual(
        await badges.evaluateAll((els) => els.map((e) => e.classList.contains('out-of-order'))),
        [false, true, false],
      );

      await page.getByLabel('Told out of order').check();
      await timeline.getByText('1 of 3 events').waitFor();
      assert.equal(await rows.count(), 1);
      assert.equal(await rows.first().getByLabel('Event title').inputValue(), 'The wreck');
      await page.getByRole('button', { name: 'Clear filters' }).click();
      await timeline.getByText('3 events').waitFor();

      // Insert after the first: a new event in second place; deleting and undoing brings it back there.
      await rows.first().getByRole('button', { name: 'More' }).click();
      await rows.first().getByRole('button', { name: 'Insert after' }).click();
      await timeline.getByText('4 events').waitFor();
      assert.equal(await rows.nth(1).getByLabel('Event title').inputValue(), 'New event');
      await rows.nth(1).getByRole('button', { name: 'Delete event' }).click();
      await timeline.getByText('3 events').waitFor();
      await page.getByRole('button', { name: 'Undo (Ctrl+Z)' }).click();
      await timeline.getByText('4 events').waitFor();
      assert.equal(await rows.nth(1).getByLabel('Event title').inputValue(), 'New event');

      // The badge opens its scene in the manuscript.
      await rows.first().getByRole('button', { name: 'Ch 2' }).click();
      await page.getByRole('textbox', { name: 'Text' }).getByText('b').waitFor();
    } finally {
      await page.close();
    }
  });

  test('notes are made, renamed, and deleted after asking', async () => {
    const page = await freshPage();
    try {
      await page.getByRole('button', { name: 'Research', exact: true }).click();
      await page.getByText('Notes hold anything that is not the book', { exact: false }).waitFor();
      await page.getByRole('button', { name: 'New note' }).click();
      const title = page.getByLabel('Note title');
      await title.waitFor();
      assert.equal(await title.inputValue(), 'New note');
      await title.fill('Ships of the line');
      await title.press('Enter');
      await page.locator('.editor-title', { hasText: 'Ships of the line' }).waitFor();
      await page.locator('.note-row').hover();
      await page.getByRole('button', { name: 'Delete note' }).click();
      const dialog = page.getByRole('dialog', { name: 'Delete this note?' });
      await dialog.getByText('"Ships of the line" and its contents will be removed.').waitFor();
      await dialog.getByRole('button', { name: 'Confirm' }).click();
      await page.getByText('Pick a note, or make one.').waitFor();
      // The selection clears before the list is read again: the row goes a moment later.
      await page.getByLabel('Note title').waitFor({ state: 'detached' });
    } finally {
      await page.close();
    }
  });
});
