// The writing screen as a writer meets it: where each scene opens, what fits and what overlaps, the
// keyboard between regions and after actions, and an editor left behind by the writing views.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { mkdir, writeFile } from 'node:fs/promises';
import { useServedInterface } from '../lib/served.mjs';
import { installFakeDesktop } from '../lib/desktop-fake.mjs';
import { folderlessProject, reloadShell, seedManuscript, seededPage } from '../lib/app.mjs';
import { pageSettled, waitUntil } from '../lib/wait.mjs';
import { logoPng } from '../lib/png.mjs';

const app = useServedInterface();

const para = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const lines = (name, n) => Array.from({ length: n }, (_, i) => para(`${name} line ${i + 1}, which runs on for a while so that the scene is long enough to scroll.`));
const docOf = (...blocks) => JSON.stringify({ type: 'doc', content: blocks });
const PICTURE = 'a1b2c3d4-0000-4000-8000-000000000001.png';
const picture = { type: 'bundleImage', attrs: { name: PICTURE, alt: '', placement: 'wrapRight' } };

const text = (page) => page.getByRole('textbox', { name: 'Text' });
const sceneRow = (page, title) => page.locator('.binder-scene', { has: page.locator(`input[value="${title}"]`) });
const openScene = (page, title) => sceneRow(page, title).click({ position: { x: 4, y: 4 } });
const rail = (page, name) => page.getByRole('navigation', { name: 'Views' }).getByRole('button', { name, exact: true }).click();
/** The shown editor's selection and the writing area's scroll, read from the editor itself. */
const editorState = (page) =>
  page.evaluate(() => {
    const dom = document.querySelector('.ProseMirror');
    const { selection } = dom.editor.state;
    return { from: selection.from, to: selection.to, node: 'node' in selection, scroll: document.querySelector('.writing-area').scrollTop };
  });
const focusedLabel = (page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent?.trim() ?? null);

describe('where a scene opens', { concurrency: false }, () => {
  test('a scene opens at its top, or where its caret was left; a split opens the new scene at its first line with the caret there', async () => {
    const page = await seededPage(app, [
      {
        title: 'To Bath',
        scenes: [
          { title: 'Arrival', content: docOf(...lines('Arrival', 60)), wordCount: 900 },
          { title: 'The Pump Room', content: docOf(...lines('Pump', 60)), wordCount: 900 },
        ],
      },
    ]);
    try {
      await page.setViewportSize({ width: 1280, height: 800 });
      await openScene(page, 'Arrival');
      await text(page).getByText('Arrival line 1,').waitFor();
      // A caret deep in the first scene, then the area scrolled on past it.
      await text(page).getByText('Arrival line 40,').click();
      const left = await editorState(page);
      await page.evaluate(() => (document.querySelector('.writing-area').scrollTop = 1500));

      await openScene(page, 'The Pump Room');
      await text(page).getByText('Pump line 1,').waitFor();
      assert.equal((await editorState(page)).scroll, 0);

      await page.evaluate(() => (document.querySelector('.writing-area').scrollTop = 900));
      await openScene(page, 'Arrival');
      await text(page).getByText('Arrival line 1,').waitFor();
      const back = await editorState(page);
      assert.equal(back.from, left.from);
      // The remembered caret is on screen.
      const seen = await page.evaluate(() => {
        const box = document.querySelector('.writing-area').getBoundingClientRect();
        const line = [...document.querySelectorAll('.ProseMirror p')].find((p) => p.textContent.startsWith('Arrival line 40,')).getBoundingClientRect();
        return line.top >= box.top && line.bottom <= box.bottom;
      });
      assert.ok(seen, 'the line of the remembered caret is in view');

      // Split at line 30: the new scene opens at its top, caret at its start, keyboard in the text.
      await text(page).getByText('Arrival line 30,').click();
      await page.keyboard.press('Home');
      await page.keyboard.press('Control+Shift+Enter');
      await sceneRow(page, 'The Pump Room').waitFor();
      await page.waitForFunction(() => document.querySelectorAll('.binder-scene').length === 3);
      await text(page).locator('p').first().getByText('Arrival line 30,').waitFor();
      const split = await editorState(page);
      assert.equal(split.scroll, 0);
      assert.equal(split.from, 1);
      assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true);
    } finally {
      await page.close();
    }
  });
});

/** A desktop page (fake host) over a project kept in a folder that holds one picture, with `chapters`. */
async function desktopPage(chapters) {
  await folderlessProject(app, chapters);
  const page = await app.browser.context.newPage();
  const fake = await installFakeDesktop(page);
  const folder = join(fake.root, 'book.novel');
  await mkdir(join(folder, 'images'), { recursive: true });
  await writeFile(join(folder, 'project.json'), '{}');
  await writeFile(join(folder, 'images', PICTURE), logoPng());
  await page.goto(app.server.url);
  await page.evaluate((folder) => {
    const id = localStorage.getItem('novel-app:projectId');
    localStorage.setItem('novel-app:projectPaths', JSON.stringify({ [id]: folder }));
  }, folder);
  await reloadShell(page);
  return { page, fake };
}

describe('pictures and the status line', { concurrency: false }, () => {
  const pictureBook = [{ title: 'To Bath', scenes: [{ title: 'Arrival', content: docOf(picture, ...lines('Arrival', 40)), wordCount: 600 }] }];

  test('the picture strip stays inside the text column, and a selected picture has no text toolbar over the line above', async () => {
    const { page, fake } = await desktopPage(pictureBook);
    try {
      for (const [width, height] of [
        [1024, 700],
        [1280, 800],
        [1600, 1000],
      ]) {
        await page.setViewportSize({ width, height });
        const strip = page.getByTestId('picture-strip');
        await strip.waitFor();
        const fit = await page.evaluate(() => {
          const column = document.querySelector('.prose-text').getBoundingClientRect();
          const strip = document.querySelector('[data-testid="picture-strip"]');
          const inside = (el) => {
            const r = el.getBoundingClientRect();
            return r.width > 0 && r.left >= column.left - 0.5 && r.right <= column.right + 0.5;
          };
          const area = document.querySelector('.writing-area');
          return {
            strip: inside(strip),
            name: strip.querySelector('.picture-name').getBoundingClientRect().width,
            view: inside(strip.querySelector('button[aria-label="View the image"]')),
            describe: inside(strip.querySelector('.picture-alt')),
            sideways: area.scrollWidth > area.clientWidth,
          };
        });
        assert.deepEqual({ ...fit, name: fit.name >= 40 }, { strip: true, name: true, view: true, describe: true, sideways: false }, `at ${width} px`);
      }

      // The scene begins with the picture, yet opens with the caret in its text and no toolbar.
      const opened = await editorState(page);
      assert.equal(opened.node, false);
      assert.ok(opened.from > 1);
      // Selecting the picture shows it selected and leaves the toolbar away.
      await page.getByTestId('picture-strip').locator('.picture-thumb').click();
      await page.locator('.picture-strip.selected').waitFor();
      assert.equal((await editorState(page)).node, true);
      assert.equal(await page.locator('.selection-toolbar').count(), 0);
      // Selected text still has it.
      await text(page).getByText('Arrival line 2,').dblclick();
      await page.locator('.selection-toolbar').waitFor();
    } finally {
      await page.close();
      await fake.cleanup();
    }
  });

  test('nothing the panels show lies under the status line', async () => {
    const { page, fake } = await desktopPage(pictureBook);
    try {
      await page.getByRole('button', { name: 'Settings' }).click();
      for (const [width, height] of [
        [1024, 700],
        [1600, 1000],
      ]) {
        await page.setViewportSize({ width, height });
        await page.getByTestId('status-line').waitFor();
        // Every panel scrolled to its end, where content would meet the status line; again after each
        // frame until the panels have taken the new size (or the budget is spent, and the last look fails).
        let found;
        const look = async () => {
          await pageSettled(page);
          found = await page.evaluate(() => {
            for (const el of document.querySelectorAll('[data-testid="main-layout"] *')) if (el.scrollHeight > el.clientHeight) el.scrollTop = el.scrollHeight;
            const bar = document.querySelector('[data-testid="status-line"]');
            const r = bar.getBoundingClientRect();
            const under = new Set();
            for (let x = 1; x < innerWidth; x += 8)
              for (const y of [r.top + 1, (r.top + r.bottom) / 2, r.bottom - 1])
                for (const el of document.elementsFromPoint(x, y)) if (!el.contains(bar) && !bar.contains(el) && !el.closest('.status-bar')) under.add(el.className || el.tagName);
            const clear = (el) => el.getBoundingClientRect().bottom <= r.top + 0.5 && document.elementFromPoint(el.getBoundingClientRect().left + 4, el.getBoundingClientRect().bottom - 2)?.closest('.settings-tab');
            const importButton = [...document.querySelectorAll('.settings-tab button')].find((b) => b.textContent.includes('Import an old project file'));
            return { under: [...under], footer: !!clear(document.querySelector('.settings-footer')), importButton: !!importButton && !!clear(importButton) };
          });
          return found.under.length === 0 && found.footer && found.importButton;
        };
        await waitUntil(look, 'the panels to take the new size', 5000).catch(() => {});
        assert.deepEqual(found, { under: [], footer: true, importButton: true }, `at ${width}×${height}`);
      }
    } finally {
      await page.close();
      await fake.cleanup();
    }
  });

  test('leaving and re-entering the writing views leaves one live editor and no listeners behind', async () => {
    const { page, fake } = await desktopPage(pictureBook);
    try {
      await page.setViewportSize({ width: 1280, height: 800 });
      const cdp = await page.context().newCDPSession(page);
      const measure = async () => {
        await cdp.send('HeapProfiler.collectGarbage');
        const { result: doc } = await cdp.send('Runtime.evaluate', { expression: 'document', objectGroup: 'count' });
        const { listeners } = await cdp.send('DOMDebugger.getEventListeners', { objectId: doc.objectId });
        const { result: proto } = await cdp.send('Runtime.evaluate', { expression: "Object.getPrototypeOf(document.querySelector('.ProseMirror').editor.view)", objectGroup: 'count' });
        const { objects } = await cdp.send('Runtime.queryObjects', { prototypeObjectId: proto.objectId, objectGroup: 'count' });
        const { result: count } = await cdp.send('Runtime.callFunctionOn', { objectId: objects.objectId, functionDeclaration: 'function () { return this.length; }', returnByValue: true });
        // What was asked for here must not keep the views alive itself.
        await cdp.send('Runtime.releaseObjectGroup', { objectGroup: 'count' });
        return { listeners: listeners.length, editors: count.value };
      };
      const cycle = async () => {
        await rail(page, 'Characters');
        await page.getByTestId('scene-editor').waitFor({ state: 'detached' });
        await rail(page, 'Manuscript');
        await page.getByTestId('picture-strip').waitFor();
      };
      // A selected picture is what made the editor outlive its view.
      await page.getByTestId('picture-strip').locator('.picture-thumb').click();
      await cycle();
      const first = await measure();
      for (let i = 0; i < 100; i++) {
        if (i % 10 === 0) await page.getByTestId('picture-strip').locator('.picture-thumb').click();
        await cycle();
      }
      const last = await measure();
      assert.equal(last.editors, 1);
      assert.ok(last.listeners <= first.listeners, `listeners on the document: ${first.listeners} then ${last.listeners}`);
    } finally {
      await page.close();
      await fake.cleanup();
    }
  });
});

describe('titles and headers', { concurrency: false }, () => {
  test('binder and timeline titles use the room beside them, a longer one shows whole on hover, and a note has a header of its own', async () => {
    const long = 'An unpromising heroine, and the long road that brings her at last to Bath';
    const page = await seededPage(app, [
      { title: 'An unpromising girl', scenes: [{ title: 'Catherine at Fullerton', content: docOf(para('She came.')), wordCount: 2 }] },
      { title: long, scenes: [{ title: 'Lodgings', content: '', wordCount: 0 }] },
    ]);
    try {
      await page.setViewportSize({ width: 1280, height: 800 });
      // Whole where it fits: the text is no wider than its field.
      const fits = (locator) => locator.evaluate((el) => el.scrollWidth <= el.clientWidth + 1);
      for (const title of ['An unpromising girl', 'Catherine at Fullerton']) assert.ok(await fits(page.locator(`nav input[value="${title}"]`)), title);
      const cut = page.locator(`nav input[value="${long}"]`);
      assert.equal(await cut.getAttribute('title'), long);

      await page.setViewportSize({ width: 1600, height: 1000 });
      await rail(page, 'Timeline');
      await page.getByRole('button', { name: 'New event' }).click();
      const event = page.getByLabel('Event title');
      // Beside an empty time, which keeps only the room its placeholder needs.
      await event.fill('Meets Henry Tilney in the Lower Rooms after the dance');
      await page.waitForFunction(() => document.querySelector('input[aria-label="Event title"]').title === 'Meets Henry Tilney in the Lower Rooms after the dance');
      assert.ok(await fits(event));

      await rail(page, 'Research');
      await page.getByRole('button', { name: 'New note' }).click();
      const centre = page.getByRole('main');
      await centre.locator('.editor-title').getByText('New note').waitFor();
      assert.equal(await centre.getByRole('button', { name: 'Corkboard' }).count(), 0);
      assert.equal(await centre.locator('.word-count').count(), 0);
      await centre.getByText('not counted').waitFor();
    } finally {
      await page.close();
    }
  });
});

describe('the keyboard', { concurrency: false }, () => {
  const book = [
    { title: 'An unpromising heroine', scenes: [{ title: 'Arrival', content: docOf(para('She came.')), wordCount: 2 }] },
    { title: 'To Bath', scenes: [{ title: 'Lodgings', content: docOf(para('Rooms.')), wordCount: 1 }, { title: 'The Pump Room', content: '', wordCount: 0 }] },
  ];

  test('F6 and Shift+F6 go round the rail, the binder, the text and the inspector', async () => {
    const page = await seededPage(app, book);
    try {
      await openScene(page, 'Arrival');
      await text(page).getByText('She came.').click();
      await page.keyboard.press('End');
      const region = () =>
        page.evaluate(() => {
          const a = document.activeElement;
          if (a.closest('nav[aria-label="Views"]')) return 'rail';
          if (a.closest('nav[aria-label="Project"]')) return 'binder';
          if (a.closest('main')) return a.classList.contains('ProseMirror') ? 'text' : 'centre';
          if (a.closest('aside[aria-label="Inspector"]')) return 'inspector';
          return a.tagName;
        });
      const order = [];
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press('F6');
        order.push(await region());
      }
      assert.deepEqual(order, ['inspector', 'rail', 'binder', 'text']);
      // The text gets its caret back where it was.
      assert.equal((await editorState(page)).from, 'She came.'.length + 1);
      const back = [];
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press('Shift+F6');
        back.push(await region());
      }
      assert.deepEqual(back, ['binder', 'rail', 'inspector', 'text']);
      // A region gets back the control last used in it.
      await sceneRow(page, 'Lodgings').locator('input').focus();
      await page.keyboard.press('F6');
      await page.keyboard.press('Shift+F6');
      assert.equal(await page.evaluate(() => document.activeElement.value), 'Lodgings');
    } finally {
      await page.close();
    }
  });

  test('the focus stays on what was just made, or on the button that acted', async () => {
    const page = await seededPage(app, book);
    try {
      const cases = [
        {
          what: 'a new front matter page',
          act: async () => {
            await page.getByRole('button', { name: 'Front matter' }).click();
            await page.getByRole('menuitem').first().click();
          },
          focused: 'Page title',
        },
        {
          // Tabbed to from the chapter's title, as the button shows only with the row in use.
          what: 'a new scene',
          act: async () => {
            await page.locator('.binder-chapter-row input[value="To Bath"]').focus();
            await page.keyboard.press('Tab');
            assert.equal(await focusedLabel(page), 'New scene');
            await page.keyboard.press('Enter');
          },
          focused: 'Scene title',
          // Typing names the new row: its title is chosen, not added to.
          named: 'The Octagon Room',
        },
        {
          what: 'a new chapter',
          act: async () => {
            await page.getByRole('button', { name: 'New chapter', exact: true }).focus();
            await page.keyboard.press('Enter');
          },
          focused: 'Chapter title',
          named: 'Northanger',
        },
        {
          what: 'a compile',
          act: async () => {
            await rail(page, 'Compile');
            const compile = page.locator('.compile-head').getByRole('button', { name: 'Compile', exact: true });
            await compile.focus();
            await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
            await page.locator('.compile-head').getByRole('button', { name: 'Compile', exact: true }).waitFor();
          },
          focused: 'Compile',
        },
        {
          what: 'a new alias',
          act: async () => {
            await rail(page, 'Characters');
            await page.getByTestId('entry-list').locator('.entry-list-new').click();
            await page.getByTestId('entry-page').getByRole('button', { name: 'Rename' }).click();
            await page.getByRole('dialog', { name: 'Rename' }).getByRole('button', { name: 'Add alias' }).click();
          },
          focused: 'Alias',
        },
      ];
      for (const c of cases) {
        await c.act();
        await page.waitForFunction((label) => {
          const a = document.activeElement;
          return (a?.getAttribute('aria-label') ?? a?.textContent?.trim()) === label;
        }, c.focused).catch(async () => assert.fail(`after ${c.what} the focus is on ${await focusedLabel(page)}`));
        if (c.named) {
          await page.keyboard.type(c.named);
          assert.equal(await page.evaluate(() => document.activeElement.value), c.named, c.what);
        }
      }
    } finally {
      await page.close();
    }
  });

  test('moving a scene by keyboard is announced with titles and places', async () => {
    const page = await seededPage(app, book);
    try {
      // The drag library's live region, read out by screen readers and hidden from sight.
      const announced = (words) =>
        page.waitForFunction((words) => [...document.querySelectorAll('[id^="DndLiveRegion"]')].some((r) => r.textContent === words), words);
      await page.locator('.sortable-row', { has: page.locator('input[value="Arrival"]') }).getByRole('button', { name: 'Reorder' }).focus();
      await page.keyboard.press('Space');
      await announced("Picked up scene 'Arrival'");
      // The drag measures the rows it can go over in an effect after the pick-up; an arrow before that is lost.
      await pageSettled(page);
      // Down over Lodgings in the next chapter: the scene would go before it.
      await page.keyboard.press('ArrowDown');
      await page.locator('.sortable-row.over input[value="Lodgings"]').waitFor();
      await announced("Scene 'Arrival' is over chapter 'To Bath', position 1");
      await page.keyboard.press('ArrowDown');
      await page.locator('.sortable-row.over input[value="The Pump Room"]').waitFor();
      await page.keyboard.press('Space');
      await announced("Scene 'Arrival' moved to chapter 'To Bath', position 2");
      // The keyboard stays on the moved row, now in the other chapter.
      await page.waitForFunction(() => {
        const a = document.activeElement;
        return a?.getAttribute('aria-label') === 'Reorder' && a.closest('.binder-chapter')?.querySelector('input[aria-label="Chapter title"]')?.value === 'To Bath' &&
          a.closest('.sortable-row')?.querySelector('input[aria-label="Scene title"]')?.value === 'Arrival';
      }).catch(async () => assert.fail(`after the drop the focus is on ${await focusedLabel(page)}`));
      const regions = await page.evaluate(() => [...document.querySelectorAll('[id^="DndLiveRegion"], [id^="DndDescribedBy"]')].map((r) => r.textContent).join(' '));
      assert.doesNotMatch(regions, /scene:|chapter-drop:|[0-9a-f]{8}-[0-9a-f]{4}/);
      await page.waitForFunction(() => [...document.querySelectorAll('.binder-chapter')][1]?.querySelectorAll('.binder-scene').length === 3);
    } finally {
      await page.close();
    }
  });
});
