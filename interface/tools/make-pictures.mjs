// Draws the application icon and the splash wordmark from the SVG in public/favicon.svg and a
// typeset word, using the test Chromium as the rasteriser. Run: node tools/make-pictures.mjs
import { chromium } from '../../tests/node_modules/playwright-core/index.mjs';
import { readFile, writeFile } from 'node:fs/promises';

const svg = await readFile(new URL('../public/favicon.svg', import.meta.url), 'utf8');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage();
await page.setContent('<canvas></canvas>');
const pictures = await page.evaluate(async (svg) => {
  const img = new Image();
  img.src = 'data:image/svg+xml;base64,' + btoa(svg);
  await img.decode();
  const icon = document.createElement('canvas');
  icon.width = icon.height = 256;
  icon.getContext('2d').drawImage(img, 0, 0, 256, 256);

  const mark = document.createElement('canvas');
  mark.width = 1200;
  mark.height = 275;
  const g = mark.getContext('2d');
  g.drawImage(img, 20, 37, 200, 200);
  g.fillStyle = '#e8edf2';
  g.font = '500 150px "DejaVu Serif", Georgia, serif';
  g.textBaseline = 'alphabetic';
  g.letterSpacing = '4px';
  g.fillText('Tessalind', 262, 192);
  g.fillStyle = '#7ecfc4';
  g.fillRect(268, 222, 120, 5);
  return { icon: icon.toDataURL('image/png'), mark: mark.toDataURL('image/webp', 0.92) };
}, svg);
await browser.close();
const bytes = (url) => Buffer.from(url.split(',')[1], 'base64');
await writeFile(new URL('../public/icon.png', import.meta.url), bytes(pictures.icon));
await writeFile(new URL('../public/splash-wordmark.webp', import.meta.url), bytes(pictures.mark));
