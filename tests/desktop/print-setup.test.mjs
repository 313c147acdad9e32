// The writer's own SVG ornament in the desktop program with the real typesetter: chosen in the print
// setup, stored in the project folder, and drawn at every scene break of the exported PDF.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../lib/desktop.mjs';
import { createProject, PAGE_HELPERS, seedAndReload } from '../lib/desktop-project.mjs';

const sentence = 'The river ran grey under the mill, and nobody in the village could say when it had last run clear. ';
const scene = (n) =>
  JSON.stringify({ type: 'doc', content: Array.from({ length: n }, () => ({ type: 'paragraph', content: [{ type: 'text', text: sentence.repeat(3).trim() }] })) });
const chapters = ['Arrival', 'The mill'].map((title) => ({ title, scenes: [{ title, content: scene(3) }, { title: `${title}, later`, content: scene(3) }] }));

/** Rows of the longest run of black pixels in an 8-bit grey PGM picture, as [row, start, length]. */
function blackRuns(pgm) {
  const header = pgm.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = pgm.subarray(header[0].length);
  const runs = [];
  for (let y = 0; y < height; y++) {
    let best = [0, 0];
    for (let x = 0, start = -1; x <= width; x++) {
      const dark = x < width && pixels[y * width + x] < 64;
      if (dark && start < 0) start = x;
      if (!dark && start >= 0) {
        if (x - start > best[1]) best = [start, x - start];
        start = -1;
      }
    }
    runs.push([y, ...best]);
  }
  return runs;
}

/** Whether a page holds a solid black block at least `w` by `h` pixels: no glyph of text is one. */
function hasBlock(pgm, w, h) {
  let rows = 0;
  for (const [, , length] of blackRuns(pgm)) {
    rows = length >= w ? rows + 1 : 0;
    if (rows >= h) return true;
  }
  return false;
}

test('an SVG ornament chosen in the print setup is drawn at the scene breaks of the PDF', async () => {
  const dir = await makeDataDir();
  const d = await launchDesktop(dir);
  try {
    const folder = await createProject(d, 'The salt road', join(dir, 'The salt road'));
    await seedAndReload(d, chapters);

    // A band eight times as wide as it is high, drawn solid.
    const band = join(dir, 'band.svg');
    writeFileSync(band, '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 50"><rect x="0" y="0" width="400" height="50"/></svg>');
    await d.invoke('test_queue_dialog_answer', { answer: band });
    const stored = await d.run(`${PAGE_HELPERS}
      button('Print Formatting').click();
      const setup = await wait(() => document.querySelector('[data-testid="print-setup"]'), 'the print setup');
      const head = [...setup.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Ornaments');
      if (head.getAttribute('aria-expanded') !== 'true') head.click();
      (await wait(() => button('Scene break artwork — choose an image…'), 'the artwork button')).click();
      await wait(() => button('Remove the custom scene break artwork'), 'the chosen artwork');
      return document.querySelector('[data-testid="ornament-scene"] .ps-file').textContent;`);
    assert.match(stored, /^[0-9a-f-]{36}\.svg$/);
    assert.deepEqual(readdirSync(join(folder, 'images')), [stored]);

    const out = join(dir, 'The salt road.pdf');
    await d.invoke('test_queue_dialog_answer', { answer: out });
    const notice = await d.run(`${PAGE_HELPERS}
      button('Export PDF').click();
      return (await wait(() => document.querySelector('[data-testid="notice"]'), 'the export notice', 60000)).textContent;`);
    assert.equal(notice, `Exported to ${out}`);

    // At 72 pixels per inch one pixel is one point: 8 em of 11 pt is 88 by 11 pixels.
    const pages = join(dir, 'page');
    execFileSync('pdftoppm', ['-r', '72', '-gray', out, pages]);
    const drawn = readdirSync(dir)
      .filter((n) => n.startsWith('page') && n.endsWith('.pgm'))
      .filter((n) => hasBlock(readFileSync(join(dir, n)), 84, 9));
    assert.equal(drawn.length, 2, `one page per chapter shows the band: ${drawn.join(', ')}`);
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
