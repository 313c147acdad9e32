#!/usr/bin/env node
// Importing one long Markdown paragraph full of inline marks (`*em* **strong** ~~del~~`) in the built
// interface (headless Chromium, the test desktop host for files), at doubling sizes: from the click on
// "Import a manuscript" until the arranging dialog shows, and the longest animation frame meanwhile (the
// reading runs in a worker; what still holds the page is showing the scene behind the dialog). Linear
// reading shows as times that double with the size.
//
// Usage: node bench/markdown-marks.mjs [RUNS]   (needs interface/dist: `cd interface && npm run build`)
import { writeFile } from 'node:fs/promises';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';
import { installFakeDesktop } from '../tests/lib/desktop-fake.mjs';

const RUNS = Number(process.argv[2] ?? 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${Math.round(x)} ms`;

const server = await serveInterface();
const browser = await launchBrowser();
console.log(`markdown-marks: ${cpus().length} cores, load ${loadavg()[0].toFixed(1)}`);
try {
  for (const marks of [25000, 50000, 100000]) {
    const text = `## One\n\n${'*em* **strong** ~~del~~ '.repeat(marks / 3)}\n`;
    const times = [];
    const longest = [];
    for (let run = 0; run < RUNS; run++) {
      const page = await browser.context.newPage();
      const fake = await installFakeDesktop(page);
      try {
        await page.goto(server.url);
        await page.locator('[data-testid=start-screen], [data-testid=main-layout]').first().waitFor({ timeout: 120000 });
        const path = join(fake.root, 'marks.md');
        await writeFile(path, text);
        fake.answerNextDialog(path);
        await page.evaluate(() => {
          window.__worstFrame = 0;
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) window.__worstFrame = Math.max(window.__worstFrame, e.duration);
          }).observe({ type: 'long-animation-frame', buffered: false });
        });
        const start = Date.now();
        await page.getByTestId('start-screen').getByRole('button', { name: 'Import a manuscript (.docx, .md)' }).click();
        await page.getByRole('dialog', { name: 'Arrange it, then import' }).waitFor({ timeout: 300000 });
        times.push(Date.now() - start);
        longest.push(await page.evaluate(() => window.__worstFrame));
        // Thrown away again, so the next run starts from the start screen.
        await page.getByRole('button', { name: 'Start arranging' }).click();
        await page.getByRole('button', { name: 'Discard' }).click();
        await page.getByRole('dialog', { name: 'Discard this import?' }).getByRole('button', { name: 'Confirm' }).click();
        await page.getByTestId('notice').getByText('Import discarded.').waitFor({ timeout: 300000 });
      } finally {
        await page.close();
        await fake.cleanup();
      }
    }
    console.log(`${marks.toLocaleString('en')} marks (${(text.length / 1024).toFixed(0)} KiB): median ${ms(median(times))}; longest frame ${ms(Math.max(...longest))}`);
  }
} finally {
  await browser.close();
  await server.close();
}
