// A field stored at every keystroke, typed by real X input and left with Tab, with the page reloaded the
// moment the field is left: in this window a database write started while the page goes can be lost, so
// the whole text reaches the database only through what the page keeps for its next start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchWithWorkFolder, removeDataDir } from '../lib/desktop.mjs';
import { createProject } from '../lib/desktop-project.mjs';

const TEXT = "Clergyman, his father's second son";
const TITLES = '[data-testid="timeline-row"] input[aria-label="Event title"]';

test('an event title typed and left with a reload at once keeps every character, time after time', async () => {
  const { dir, work, d } = await launchWithWorkFolder();
  try {
    await createProject(d, 'Abbey', join(work, 'Abbey'));
    const titles = () =>
      d.run(`return await new Promise((resolve, reject) => {
        const open = indexedDB.open('novel-app');
        open.onsuccess = () => {
          const all = open.result.transaction('events').objectStore('events').getAll();
          all.onsuccess = () => { open.result.close(); resolve(all.result.map((e) => e.title)); };
          all.onerror = () => reject(all.error);
        };
        open.onerror = () => reject(open.error);
      });`);
    for (let round = 1; round <= 4; round++) {
      await d.run(`[...document.querySelectorAll('nav[aria-label="Views"] button')]
        .find((b) => [b.textContent.trim(), b.getAttribute('aria-label'), b.title].includes('Timeline')).click();`);
      await d.waitFor(() => d.run(`return !!document.querySelector('[data-testid="timeline"]') || undefined;`), 'the timeline');
      await d.run(`[...document.querySelectorAll('[data-testid="timeline"] button')].find((b) => b.textContent.includes('New event')).click();`);
      await d.waitFor(() => d.run(`return document.querySelectorAll(args[0]).length === args[1] || undefined;`, TITLES, round), 'the new event');
      // The page reloads as soon as the title is left holding the whole text.
      await d.run(
        `window.__typing = true;
        document.addEventListener('focusout', (e) => { if (e.target.matches(args[0]) && e.target.value === args[1]) location.reload(); });
        const field = [...document.querySelectorAll(args[0])].find((f) => !args[2].includes(f.value));
        field.focus();
        field.select();`,
        TITLES, TEXT, [TEXT],
      );
      d.xdotool('type', '--delay', '0', TEXT);
      d.xdotool('key', 'Tab');
      await d.waitFor(() => d.run(`return (!window.__typing && !!document.querySelector('[data-testid="main-layout"]')) || undefined;`), 'the reloaded page');
      assert.deepEqual(await titles(), Array(round).fill(TEXT), `round ${round}`);
    }
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
