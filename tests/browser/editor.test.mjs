import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir, writeFile, mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { emptyPage, ensureProject, folderlessProject, patchFirstScene, storedRows } from '../lib/app.mjs';
import { logoPng, noisyPng } from '../lib/png.mjs';
import { pageTimersPast } from '../lib/wait.mjs';

const app = useServedInterface();

const text = (page) => page.getByRole('textbox', { name: 'Text' });
const saveState = (page) => page.getByTestId('save-state');
const wordCount = (page) => page.locator('.word-count');
const scenes = (page) => page.locator('.binder-scene');

/** Every scene row of the database, in chapter order. */
const storedScenes = async (page) => (await storedRows(page, 'scenes')).sort((a, b) => a.order - b.order);

async function freshPage() {
  const page = await emptyPage(app);
  await ensureProject(page);
  return page;
}

describe('scene editor', { concurrency: false }, () => {
  test('typing substitutes dashes and ellipses, saves after the pause, and survives a reload', async () => {
    const page = await freshPage();
    try {
      // Every state the save line shows is recorded: on a busy machine the pause can end before a read.
      await page.evaluate(() => {
        const line = document.querySelector('[data-testid="save-state"]');
        window.saveStatesSeen = [line.textContent];
        new MutationObserver(() => window.saveStatesSeen.push(line.textContent)).observe(line, {
          childList: true,
          characterData: true,
          subtree: true,
        });
      });
      await text(page).click();
      await page.keyboard.type('A--b... (c) -> "q" it\'s');
      assert.equal(await text(page).textContent(), 'A\u2014b\u2026 (c) -> \u201Cq\u201D it\u2019s');
      await saveState(page).getByText('Saved').waitFor();
      assert.ok((await page.evaluate(() => window.saveStatesSeen)).includes('Saving…'));
      await wordCount(page).getByText('5 words').waitFor();
      await page.reload();
      await text(page).getByText('A\u2014b\u2026', { exact: false }).waitFor();
      assert.equal(await wordCount(page).textContent(), '5 words');
      const [scene] = await storedScenes(page);
      assert.equal(JSON.parse(scene.content).type, 'doc');
    } finally {
      await page.close();
    }
  });

  test('Ctrl+Shift+Enter splits the scene with every word kept, and switching within 600 ms saves to the scene left', async () => {
    const page = await freshPage();
    try {
      await text(page).click();
      await page.keyboard.type('One two three.');
      await page.keyboard.press('Enter');
      await page.keyboard.type('Four five six seven.');
      await saveState(page).getByText('Saved').waitFor();
      // The caret at the very end gives the notice and nothing else.
      await page.keyboard.press('Control+Shift+Enter');
      await page.getByText('Put the cursor where the new scene should start.').waitFor();
      assert.equal(await scenes(page).count(), 1);

      await page.keyboard.press('Home');
      await page.keyboard.press('Control+Shift+Enter');
      await scenes(page).nth(1).waitFor();
      await text(page).getByText('Four five six seven.').waitFor();
      const split = await storedScenes(page);
      assert.deepEqual(split.map((s) => s.wordCount), [3, 4]);
      assert.match(split[0].content, /One two three\./);
      assert.doesNotMatch(split[0].content, /Four/);
      assert.match(split[1].content, /Four five six seven\./);

      // Type in the new scene and leave it at once.
      await text(page).click();
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' Eight');
      const stateAtSwitch = await page.evaluate(() => {
        const state = document.querySelector('[data-testid="save-state"]').textContent;
        document.querySelector('.binder-scene').click();
        return state;
      });
      assert.equal(stateAtSwitch, 'Saving…');
      await text(page).getByText('One two three.').waitFor();
      await page.waitForFunction(
        () => document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved',
      );
      const after = await storedScenes(page);
      assert.match(after[1].content, /seven\. Eight/);
      assert.equal(after[1].wordCount, 5);
      assert.doesNotMatch(after[0].content, /Eight/);
    } finally {
      await page.close();
    }
  });

  test('the selection toolbar formats text and splits a scene named after the selected phrase', async () => {
    const page = await freshPage();
    try {
      await text(page).click();
      await page.keyboard.type('Before the storm. The Long Night began at once.');
      // Select "The Long Night" by keyboard.
      await page.keyboard.press('End');
      for (let i = 0; i < ' began at once.'.length; i++) await page.keyboard.press('ArrowLeft');
      for (let i = 0; i < 'The Long Night'.length; i++) await page.keyboard.press('Shift+ArrowLeft');
      const toolbar = page.getByRole('toolbar', { name: 'Formatting' });
      await toolbar.getByRole('button', { name: 'Italic' }).click();
      assert.equal(await toolbar.getByRole('button', { name: 'Italic' }).getAttribute('aria-pressed'), 'true');
      assert.equal(await text(page).locator('em').textContent(), 'The Long Night');
      await toolbar.getByRole('button', { name: 'Split scene here, named this' }).click();
      await page.waitForFunction(
        () => document.querySelectorAll('.binder-scene input[aria-label="Scene title"]')[1]?.value === 'The Long Night',
      );
      const [first, second] = await storedScenes(page);
      assert.match(first.content, /Before the storm\. /);
      assert.match(first.content, /"The Long Night"/);
      assert.doesNotMatch(second.content, /Long Night/);
      assert.match(second.content, / began at once\./);
      assert.equal(first.wordCount + second.wordCount, 9);
    } finally {
      await page.close();
    }
  });

  test('a verse takes line breaks and Enter twice at its end leaves it', async () => {
    const page = await freshPage();
    try {
      await text(page).click();
      await page.keyboard.press('Control+Alt+v');
      await page.keyboard.type('Roses');
      await page.keyboard.press('Enter');
      await page.keyboard.type('violets');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Enter');
      await page.keyboard.type('Prose');
      await saveState(page).getByText('Saved').waitFor();
      const [scene] = await storedScenes(page);
      const doc = JSON.parse(scene.content);
      assert.deepEqual(
        doc.content.slice(0, 2).map((n) => [n.type, (n.content ?? []).map((c) => c.text ?? c.type)]),
        [
          ['verse', ['Roses', 'hardBreak', 'violets']],
          ['paragraph', ['Prose']],
        ],
      );
    } finally {
      await page.close();
    }
  });

  test('in a long scene typing lands where the caret is, and the caret stays in view, with and without typewriter scrolling', async () => {
    for (const typewriter of [true, false]) {
      const page = await freshPage();
      try {
        // Far more text than the window shows, so most blocks are off screen when the caret reaches them.
        const words = (n) => Array.from({ length: 40 }, (_, i) => `w${n}x${i}`).join(' ');
        const content = JSON.stringify({
          type: 'doc',
          content: Array.from({ length: 150 }, (_, n) => ({ type: 'paragraph', attrs: { align: null }, content: [{ type: 'text', text: words(n) }] })),
        });
        await patchFirstScene(page, { content, wordCount: 6000 });
        await page.evaluate((typewriter) => localStorage.setItem('novel-app:theme', JSON.stringify({ typewriter })), typewriter);
        await page.reload();
        await wordCount(page).getByText('6,000 words').waitFor();
        await text(page).getByText('w0x0', { exact: false }).click();
        // The caret moves; after the browser's own moves the page gets two frames to take the new selection,
        // as it would between a writer's keys; after Enter, which the editor handles itself, typing follows at once.
        const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const steps = [
          ['Control+End', 'Omega'],
          ['Enter', 'Tail'],
          ['Control+Home', 'Alpha'],
          ['Enter', 'Fresh'],
          ['PageDown', 'Paged'],
          ['PageDown', 'Again'],
          ['Enter', 'Split'],
          ['ArrowUp', 'Above'],
          ['Control+End', 'Back'],
          ['Control+Home', 'First'],
        ];
        /** Whether the caret's line is inside the box that scrolls the text. */
        const caretInView = () =>
          page.evaluate(() => {
            const view = document.querySelector('.prose-text').editor.view;
            let box = view.dom.parentElement;
            while (box && !/(auto|scroll)/.test(getComputedStyle(box).overflowY)) box = box.parentElement;
            const caret = view.coordsAtPos(view.state.selection.head);
            const shown = box.getBoundingClientRect();
            return caret.top >= shown.top && caret.bottom <= shown.bottom;
          });
        for (const [key, typed] of steps) {
          await page.keyboard.press(key);
          if (key !== 'Enter') await frames();
          await page.keyboard.type(typed);
          await frames();
          assert.ok(await caretInView(), `the caret is in view after ${key} and "${typed}" (typewriter ${typewriter})`);
        }
        // A selection the editor moves itself, as Find does, is brought into view too.
        for (const at of [0.1, 0.9, 0.5]) {
          await page.evaluate((at) => {
            const editor = document.querySelector('.prose-text').editor;
            editor.chain().setTextSelection(Math.floor(at * editor.state.doc.content.size)).scrollIntoView().run();
          }, at);
          await frames();
          assert.ok(await caretInView(), `the caret is in view at ${at} of the text (typewriter ${typewriter})`);
        }
        await saveState(page).getByText('Saved').waitFor();
        const [scene] = await storedScenes(page);
        const paragraphs = JSON.parse(scene.content).content.map((p) => (p.content ?? []).map((c) => c.text).join(''));
        const all = paragraphs.join('\n');
        for (const [, typed] of steps) assert.ok(all.includes(typed), `"${typed}" is in the text as typed`);
        assert.equal(paragraphs[0], 'FirstAlpha');
        assert.ok(paragraphs[1].startsWith('Fresh'));
        assert.equal(paragraphs.at(-1), 'TailBack');
        // Nothing was lost or doubled: the original letters and the typed ones, in three more blocks.
        const letters = (list) => list.reduce((n, t) => n + t.length, 0);
        assert.equal(paragraphs.length, 153);
        assert.equal(letters(paragraphs), letters(Array.from({ length: 150 }, (_, n) => words(n))) + letters(steps.map(([, t]) => t)));
      } finally {
        await page.close();
      }
    }
  });

  test('content that does not fit opens as plain paragraphs with a notice, and is kept as a copy when first edited', async () => {
    const page = await freshPage();
    try {
      await text(page).click();
      await page.keyboard.type('x');
      await saveState(page).getByText('Saved').waitFor();
      const misfit = JSON.stringify({ type: 'doc', content: [{ type: 'table', content: [{ type: 'row', content: [{ type: 'text', text: 'Kept words' }] }] }] });
      await patchFirstScene(page, { content: misfit });
      await page.reload();
      await page.getByText('This text was stored in a form the editor does not know, so it opens as plain paragraphs.').waitFor();
      assert.equal(await text(page).textContent(), 'Kept words');
      // A write on opening would be the editor's delayed save (600 ms): once a page timer as long has
      // fired, such a save has started, and "Saved" then means it is written.
      await pageTimersPast(page, 600);
      await saveState(page).getByText('Saved').waitFor();
      assert.equal((await storedScenes(page))[0].content, misfit);
      // The first edit stores plain paragraphs, after a copy of the text as it was.
      await text(page).click();
      await page.keyboard.press('End');
      await page.keyboard.type(' too');
      await saveState(page).getByText('Saved').waitFor();
      assert.match((await storedScenes(page))[0].content, /^\{"type":"doc".*"Kept words too"/);
      const copies = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const req = indexedDB.open('novel-app');
            req.onsuccess = () => {
              const all = req.result.transaction('snapshots').objectStore('snapshots').getAll();
              all.onsuccess = () => resolve(all.result.map((r) => [r.label, r.content]));
            };
          }),
      );
      assert.deepEqual(copies, [['Before opening as plain paragraphs', misfit]]);
    } finally {
      await page.close();
    }
  });

  test('pasted HTML runs nothing and keeps only what the editor knows', async () => {
    const page = await freshPage();
    try {
      await text(page).click();
      await page.evaluate(() => {
        const html =
          '<p class="verse">Line one<br>Line two</p>' +
          '<img src="x" onerror="window.__ran = 1" data-name="../../escape.png" alt="a">' +
          '<script>window.__ran = 2</script>' +
          '<p style="text-align:center" onclick="window.__ran = 3">Centred <span data-entity-id="e1" data-entity-type="character">Mara</span></p>' +
          '<table><tr><td>Cell</td></tr></table><iframe src="about:blank"></iframe>' +
          '<p><a href="javascript:window.__ran = 4">bad link</a> <a href="https://example.org/">good link</a></p>';
        const data = new DataTransfer();
        data.setData('text/html', html);
        data.setData('text/plain', 'plain');
        document.querySelector('.prose-text').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      });
      await saveState(page).getByText('Saved').waitFor();
      // An image that fails to load, started after the pasted one would have been: once its error has
      // come, the pasted one's handler would have run too.
      await page.evaluate(() => new Promise((resolve) => Object.assign(new Image(), { onerror: resolve, src: 'x' })));
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      assert.equal(await page.locator('.prose-text iframe, .prose-text script, .prose-text table').count(), 0);
      const doc = JSON.parse((await storedScenes(page))[0].content);
      const types = doc.content.map((n) => n.type);
      assert.ok(types.includes('verse'), types.join());
      const centred = doc.content.find((n) => n.attrs?.align === 'center');
      assert.deepEqual(centred.content.map((n) => [n.text, n.marks?.[0]?.attrs?.entityId]), [['Centred ', undefined], ['Mara', 'e1']]);
      assert.ok(JSON.stringify(doc).includes('Cell'));
      const hrefs = doc.content.flatMap((n) => n.content ?? []).flatMap((n) => (n.marks ?? []).filter((m) => m.type === 'link').map((m) => [n.text, m.attrs.href]));
      assert.deepEqual(hrefs, [['good link', 'https://example.org/']]);
      assert.ok(JSON.stringify(doc).includes('bad link'));
      await text(page).getByText('bad link').click();
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      // The picture's name is kept as text in the document but is never a path: it shows as missing.
      await page.getByTestId('picture-strip').getByText('../../escape.png').waitFor();
    } finally {
      await page.close();
    }
  });

  test('without a project folder a picture cannot be inserted', async () => {
    const page = await freshPage();
    try {
      await page.getByRole('button', { name: 'Insert an image' }).click();
      await page.getByText('Save the project to a folder first, so there is somewhere to keep the image.').waitFor();
    } finally {
      await page.close();
    }
  });
});

describe('pictures in the desktop program (fake host)', () => {
  test('a picture is imported, shown, described and removed from the scene', async () => {
    // A desktop page takes back a new project whose folder dialog goes unanswered: make it in a plain page.
    await folderlessProject(app);
    const page = await app.browser.context.newPage();
    const fake = await installFakeDesktop(page);
    try {
      await page.goto(app.server.url);
      await ensureProject(page, 'Pictures');
      const folder = join(fake.root, 'pictures.novel');
      await mkdir(folder, { recursive: true });
      // A project folder is one that holds project.json.
      await writeFile(join(folder, 'project.json'), '{}');
      await page.evaluate((folder) => {
        const id = localStorage.getItem('novel-app:projectId');
        localStorage.setItem('novel-app:projectPaths', JSON.stringify({ [id]: folder }));
      }, folder);
      await page.reload();
      await text(page).waitFor();

      // A bitmap the program cannot take is refused by its extension.
      fake.answerNextDialog(join(fake.root, 'scan.bmp'));
      await page.getByRole('button', { name: 'Insert an image' }).click();
      await page.getByText('Unsupported image type: .bmp').waitFor();
      // An SVG that declares entities (a billion laughs) is refused with the reason, and nothing is copied.
      const laughs = '<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;">]><svg xmlns="http://www.w3.org/2000/svg"><text>&b;</text></svg>';
      await writeFile(join(fake.root, 'laughs.svg'), laughs);
      fake.answerNextDialog(join(fake.root, 'laughs.svg'));
      await page.getByRole('button', { name: 'Insert an image' }).click();
      await page.getByText('That SVG declares a DOCTYPE or entities', { exact: false }).waitFor();
      assert.equal(await page.getByTestId('picture-strip').count(), 0);
      // A file gone since it was chosen is named in a plain sentence, not the system's text.
      fake.answerNextDialog(join(fake.root, 'nothere.png'));
      await page.getByRole('button', { name: 'Insert an image' }).click();
      await page.getByText('Could not find the picture “nothere.png”. It may have been moved or deleted.').waitFor();
      assert.equal(await page.getByTestId('picture-strip').count(), 0);

      const logo = logoPng();
      await writeFile(join(fake.root, 'logo.PNG'), logo);
      await writeFile(join(fake.root, 'photo.png'), noisyPng());
      await text(page).click();
      fake.answerNextDialog(join(fake.root, 'logo.PNG'));
      await page.getByRole('button', { name: 'Insert an image' }).click();
      const strip = page.getByTestId('picture-strip');
      await strip.waitFor();
      const logoName = await strip.locator('.picture-name').textContent();
      // The editor keeps the keyboard with the caret after the picture: what is typed next follows it.
      await page.keyboard.type('Under the sign.');
      await text(page).getByText('Under the sign.').waitFor();
      assert.equal(await strip.count(), 1);
      assert.match(logoName, /^[0-9a-f-]{36}\.png$/);
      // A logo with a transparent ground stays a PNG, byte for byte.
      assert.deepEqual(await readFile(join(folder, 'images', logoName)), logo);
      await page.waitForFunction(() => document.querySelector('.picture-thumb img')?.naturalWidth === 40);

      await strip.getByRole('button', { name: 'View the image' }).click();
      const viewer = page.getByRole('dialog', { name: logoName });
      await page.waitForFunction(() => document.querySelector('.picture-view img')?.naturalWidth === 40);
      await page.mouse.click(5, 5);
      await viewer.waitFor({ state: 'detached' });

      await strip.getByRole('textbox', { name: 'Describe it for a reader who cannot see it' }).fill('A blue disc');
      await strip.getByRole('combobox', { name: 'How wide the image runs' }).selectOption('half');
      await saveState(page).getByText('Saved').waitFor();
      let doc = JSON.parse((await storedScenes(page))[0].content);
      const block = doc.content.find((n) => n.type === 'bundleImage');
      const next = doc.content[doc.content.indexOf(block) + 1];
      assert.deepEqual([next.type, next.content?.[0]?.text], ['paragraph', 'Under the sign.']);
      assert.deepEqual(block.attrs, { name: logoName, alt: 'A blue disc', placement: 'half' });
      // The document never ends with a picture.
      assert.equal(doc.content.at(-1).type, 'paragraph');

      // A photograph is stored as JPEG.
      await text(page).click();
      await page.keyboard.press('Control+End');
      fake.answerNextDialog(join(fake.root, 'photo.png'));
      await page.getByRole('button', { name: 'Insert an image' }).click();
      await strip.nth(1).waitFor();
      assert.match(await strip.nth(1).locator('.picture-name').textContent(), /^[0-9a-f-]{36}\.jpg$/);

      // Removing the blocks: select each and delete it.
      for (let i = 0; i < 2; i++) {
        await strip.first().locator('.picture-thumb').click();
        await page.keyboard.press('Delete');
      }
      await page.waitForFunction(() => document.querySelectorAll('[data-testid="picture-strip"]').length === 0);
      await saveState(page).getByText('Saved').waitFor();
      doc = JSON.parse((await storedScenes(page))[0].content);
      assert.ok(!JSON.stringify(doc).includes('bundleImage'));
      // The files stay: pictures are never deleted behind the writer's back.
      assert.equal((await readdir(join(folder, 'images'))).length, 2);
    } finally {
      await page.close();
      await fake.cleanup();
    }
  });
});
