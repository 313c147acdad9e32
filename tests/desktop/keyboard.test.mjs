// The keyboard in the real window, driven by real X input: WebKit decides by itself whether a focus is
// shown, so what a browser test sees does not hold here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchWithWorkFolder, removeDataDir } from '../lib/desktop.mjs';
import { createProject } from '../lib/desktop-project.mjs';

test('F6 after a click on a button shows a focus ring on every region it lands in', async () => {
  const { dir, work, d } = await launchWithWorkFolder();
  try {
    await createProject(d, 'Abbey', join(work, 'Abbey'));
    const landed = () =>
      d.run(`const a = document.activeElement;
        return { label: a.getAttribute('aria-label') || a.textContent.trim(), shown: a.matches(':focus-visible') && getComputedStyle(a).outlineStyle !== 'none' };`);
    // A pointer click on a button, whose focus WebKit does not show.
    const r = await d.run(`const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Corkboard').getBoundingClientRect();
      return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };`);
    const at = await d.windowRect();
    d.xdotool('mousemove', String(at.x + r.x), String(at.y + r.y), 'click', '1');
    await d.waitFor(async () => (await landed()).label === 'Corkboard', 'the clicked button to have the focus');
    assert.equal((await landed()).shown, false);
    const seen = [];
    for (let i = 0; i < 3; i++) {
      const before = await landed();
      d.xdotool('key', 'F6');
      await d.waitFor(async () => (await landed()).label !== before.label, 'F6 to move the focus');
      seen.push(await landed());
    }
    assert.deepEqual(seen, [
      { label: 'Scene', shown: true },
      { label: 'Manuscript', shown: true },
      { label: 'Abbey', shown: true },
    ]);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
