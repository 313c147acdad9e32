// Drawings kept in the database, as a received folder or an earlier version leaves them: whatever a
// screen shows, the page is handed only the text the interface wrote again from a drawing, and nothing
// for one it cannot read strictly. Every blob the page makes is recorded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServedInterface } from '../lib/served.mjs';
import { ensureProject, reloadShell, seedManuscript, storeImage } from '../lib/app.mjs';

const app = useServedInterface();

const NS = 'xmlns="http://www.w3.org/2000/svg"';
const latin1 = (text) => [...text].map((c) => c.charCodeAt(0));
const utf8 = (text) => [...new TextEncoder().encode(text)];
const laughs = '<!DOCTYPE svg [<!ENTITY a "lollollol"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>';
const hiddenLaughs = laughs.replaceAll('<!', '<!\x1b(B');

// Each drawing with the text the page is handed for it, or null for none.
const drawings = [
  ['a DOCTYPE hidden by ISO-2022-JP', latin1(`<?xml-stylesheet encoding="ISO-2022-JP"?>\n${hiddenLaughs}<svg ${NS}><text>&b;</text></svg>`), null],
  ['a DOCTYPE after a comment', utf8(`<!-- plain -->${laughs}<svg ${NS}><text>&b;</text></svg>`), null],
  ['UTF-16 with a mark', [0xff, 0xfe, ...latin1(`${laughs}<svg ${NS}/>`).flatMap((c) => [c, 0])], null],
  ['UTF-7 escapes before the drawing', utf8(`+ADw-!DOCTYPE svg+AD4-<svg ${NS}/>`), null],
  [
    'a drawing with a script, a handler, a page and outside links',
    utf8(
      `<?xml version="1.0" encoding="UTF-8"?>\n<svg ${NS} viewBox="0 0 40 20" width="40" height="20" onload="window.__ran=1"><script>window.__ran=2</script>` +
        `<foreignObject width="40" height="20"><iframe xmlns="http://www.w3.org/1999/xhtml" src="https://example.com/"/></foreignObject>` +
        `<use href="https://example.com/a.svg#p"/><rect width="40" height="20" style="fill:url(https://example.com/#g);fill:#2a6" fill="#c00"/></svg>`,
    ),
    `<svg ${NS} viewBox="0 0 40 20" width="40" height="20"><use/><rect width="40" height="20" style="fill:#2a6" fill="#c00"/></svg>`,
  ],
];
const name = (i) => `5a5a5a5a-0000-4000-8000-00000000000${i}.svg`;
// Markup under a bitmap's name is not handed over either.
const BITMAP = '5a5a5a5a-0000-4000-8000-0000000000ff.png';

test('drawings in the database reach the page only as the text written again from them', async () => {
  const page = await app.browser.context.newPage();
  try {
    await page.addInitScript(() => {
      window.__handed = [];
      const make = URL.createObjectURL.bind(URL);
      URL.createObjectURL = (blob) => {
        window.__handed.push(blob);
        return make(blob);
      };
    });
    await page.goto(app.server.url);
    await page.evaluate(() => indexedDB.deleteDatabase('novel-app'));
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await ensureProject(page);
    const pictures = [...drawings.map((_, i) => name(i)), BITMAP].map((n) => ({ type: 'bundleImage', attrs: { name: n, alt: n, placement: 'full' } }));
    await seedManuscript(page, [{ title: 'Arrival', scenes: [{ title: 'Quay', content: JSON.stringify({ type: 'doc', content: pictures }), wordCount: 0 }] }]);
    for (const [i, [, bytes]] of drawings.entries()) await storeImage(page, name(i), bytes, 'image/svg+xml');
    await storeImage(page, BITMAP, drawings[0][1], 'image/png');
    await reloadShell(page);
    await page.locator('.binder-scene').first().click();

    const strips = page.getByTestId('picture-strip');
    await page.waitForFunction((n) => document.querySelectorAll('[data-testid="picture-strip"]').length === n, drawings.length + 1);
    // The one drawing that may be shown is drawn; the others show the missing mark.
    await page.waitForFunction(() => [...document.querySelectorAll('.picture-thumb img')].some((img) => img.complete && img.naturalWidth > 0));
    const shown = await strips.evaluateAll((all) => all.map((s) => ({ name: s.querySelector('.picture-name').textContent, drawn: !!s.querySelector('.picture-thumb img') })));
    assert.deepEqual(
      shown,
      [...drawings.map(([, , text], i) => ({ name: name(i), drawn: text !== null })), { name: BITMAP, drawn: false }],
    );
    const handed = await page.evaluate(async () => Promise.all(window.__handed.map(async (b) => ({ type: b.type, text: await b.text() }))));
    const drawn = drawings.filter(([, , text]) => text !== null).map(([, , text]) => ({ type: 'image/svg+xml', text }));
    assert.deepEqual(handed.filter((b) => b.type === 'image/svg+xml' || b.text.includes('<')), drawn);
    assert.equal(await page.evaluate(() => window.__ran), undefined);
  } finally {
    await page.close();
  }
});
