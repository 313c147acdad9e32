// The binder in the real window, where WebKitGTK draws its own scroll bars: every button takes a click at
// its centre, and a new row is where the writer can see it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchWithWorkFolder, removeDataDir } from '../lib/desktop.mjs';
import { createProject, seedAndReload } from '../lib/desktop-project.mjs';

const chapters = Array.from({ length: 14 }, (_, i) => ({
  title: `Chapter the ${i + 1}, in Which Mr Shepherd Is Civilly Obliging`,
  scenes: [{ title: 'Scene one', content: 'Text' }],
}));

// Every binder button, with the tools a row shows under the pointer shown at once, and what lies at its centre.
const coveredButtons = `
  const style = document.createElement('style');
  style.textContent = '.row-tools { visibility: visible !important; } .row-tool { opacity: 1 !important; }';
  document.head.append(style);
  try {
    const list = document.querySelector('.binder-scroll');
    const out = [];
    for (const b of document.querySelectorAll('nav[aria-label="Project"] button')) {
      b.scrollIntoView({ block: 'nearest' });
      const r = b.getBoundingClientRect();
      if (r.width === 0) continue;
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (!hit || !(hit === b || b.contains(hit))) out.push((b.getAttribute('aria-label') || b.textContent.trim()) + ' under ' + (hit ? hit.tagName.toLowerCase() + '.' + hit.className : 'nothing'));
    }
    list.scrollTop = 0;
    return out;
  } finally {
    style.remove();
  }`;

test('every binder button takes a click at its centre, and a new chapter is scrolled into sight', async () => {
  const { dir, work, d } = await launchWithWorkFolder();
  try {
    await createProject(d, 'Binder', join(work, 'Binder'));
    await seedAndReload(d, chapters);
    // The splash lies over the whole page until it has faded.
    await d.waitFor(() => d.run(`return !document.getElementById('splash');`), 'the splash to go');
    for (const [width, height] of [[1024, 700], [1280, 820], [1600, 1000]]) {
      await d.setWindowRect({ width, height });
      await d.waitFor(async () => (await d.run('return innerWidth;')) === width, `a ${width} px window`);
      assert.deepEqual(await d.run(coveredButtons), [], `at ${width} by ${height}`);
    }

    // A real click at the centre of New chapter makes one, and the keyboard's new title is in sight.
    await d.setWindowRect({ width: 1280, height: 820 });
    await d.waitFor(async () => (await d.run('return innerHeight;')) === 820, 'an 820 px window');
    const count = () => d.run(`return document.querySelectorAll('.binder-chapter').length;`);
    const before = await count();
    const at = await d.run(`const r = document.querySelector('button[aria-label="New chapter"]').getBoundingClientRect();
      return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`);
    const win = await d.windowRect();
    d.xdotool('mousemove', String(win.x + at.x), String(win.y + at.y), 'click', '1');
    await d.waitFor(async () => (await count()) === before + 1, 'a new chapter');
    const title = await d.waitFor(
      () => d.run(`const a = document.activeElement;
        if (!a?.classList.contains('binder-chapter-title')) return undefined;
        const r = a.getBoundingClientRect();
        return { top: Math.round(r.top), bottom: Math.round(r.bottom), height: innerHeight };`),
      'the new title to have the keyboard',
    );
    assert.ok(title.top >= 0 && title.bottom <= title.height, `the new title at ${title.top}–${title.bottom} in a ${title.height} px window`);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
