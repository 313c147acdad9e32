import { test } from 'node:test';
import assert from 'node:assert/strict';

import { join } from 'node:path';
import { removeDataDir, launchWithWorkFolder } from '../lib/desktop.mjs';
import { PAGE_HELPERS, clickIn, createProject, patchFirstSceneAndReload } from '../lib/desktop-project.mjs';

// Replacing runs in a worker of its own that opens the database itself: the window's engine must let it.
test('replace all and its undo change the stored scene in the window', async () => {
  const { dir, work, d } = await launchWithWorkFolder();
  const click = (selector, name) => clickIn(d, selector, name);
  const notice = () => d.run(`return document.querySelector('[data-testid="notice"]')?.textContent ?? ''`);
  const storedText = () =>
    d.run(`return await new Promise((resolve, reject) => {
      const req = indexedDB.open('novel-app');
      req.onsuccess = () => {
        const all = req.result.transaction('scenes').objectStore('scenes').getAll();
        all.onsuccess = () => { req.result.close(); resolve(all.result.map((s) => s.content).join('')); };
        all.onerror = () => reject(all.error);
      };
      req.onerror = () => reject(req.error);
    });`);
  try {
    await createProject(d, 'Abbey', join(work, 'Abbey'));
    const content = JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Northanger, and Northanger again.' }] }] });
    await patchFirstSceneAndReload(d, { content, wordCount: 4 });
    await click('nav button', 'Search');
    await d.run(
      `${PAGE_HELPERS}
      const type = (input, text) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      };
      const field = await wait(() => document.querySelector('input[aria-label="Find in manuscript"]'), 'the search field');
      type(field, 'Northanger');
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      await wait(() => document.querySelector('[data-testid="search-count"]')?.textContent.startsWith('2 in 1 place'), 'the matches counted');
      button('Replace').click();
      type(await wait(() => document.querySelector('input[aria-label="Replace with"]'), 'the replace field'), 'Fullerton');`,
    );
    await click('.search-replace-row button', 'Replace all2');
    await click('[role="dialog"] button', 'Confirm');
    assert.equal(await d.waitFor(async () => ((await notice()).startsWith('Replaced') ? notice() : undefined), 'the replace'), 'Replaced 2 in 1 place.');
    assert.match(await storedText(), /Fullerton, and Fullerton again\./);

    await click('button', 'Undo (Ctrl+Z)');
    assert.equal(await d.waitFor(async () => ((await notice()).startsWith('Undid') ? notice() : undefined), 'the undo'), 'Undid replacing 2 matches');
    assert.match(await storedText(), /Northanger, and Northanger again\./);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
