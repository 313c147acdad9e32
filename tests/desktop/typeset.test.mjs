import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { removeDataDir, rejects, launchWithWorkFolder } from '../lib/desktop.mjs';

const BOOK = resolve(import.meta.dirname, '../../typeset/tests/data/model');
const document = readFileSync(join(BOOK, 'manuscript.json'), 'utf8');
const printStyle = readFileSync(join(BOOK, 'style.json'), 'utf8');
const SHEET_KEYS = ['width', 'height', 'trimWidth', 'trimHeight', 'inside', 'outside', 'top', 'bottom', 'safeGutter',
  'safeEdge'];

// Runs a preview in the page. At each page message the page reads the file it names at once, so a
// message that came before its file was complete shows as a short or missing PNG.
function preview(d, args) {
  return d.run(`
    const opts = args[0];
    const T = window.__TESSALIND__;
    const seen = [];
    const checks = [];
    const channel = new T.Channel((m) => {
      seen.push(m);
      checks.push(T.invoke('plugin:fs|read_file', { path: opts.dir + '/' + m.name }).then(
        (b) => b.length > 60 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47 &&
               String.fromCharCode(...b.slice(b.length - 8, b.length - 4)) === 'IEND',
        () => false));
    });
    const reply = await T.invoke('typeset_preview', { ...opts, onPage: channel });
    const messagesBeforeReply = seen.length;
    channel.close();
    // Member order is checked here: the driver hands objects back with their members in any order.
    const order = { message: Object.keys(seen[0] || {}), sheet: Object.keys(reply[2]) };
    return { reply, seen, messagesBeforeReply, order, complete: await Promise.all(checks) };`, args);
}

test('the typesetting commands from the page', async (t) => {
  const { dir, work, d } = await launchWithWorkFolder();
  try {
    const resources = await d.invoke('plugin:path|resolve_directory', { directory: 'Resource', path: 'resources/print' });
    const base = { document, printStyle, resources, bundle: null };
    let pageCount = 0;

    await t.test('a preview of every page streams one message per finished page, in order, before the reply', async () => {
      const out = join(work, 'all');
      mkdirSync(out);
      const { reply, seen, messagesBeforeReply, order, complete } = await preview(d, { ...base, ppi: 48, wanted: [], dir: out });
      const [count, names, sheet] = reply;
      pageCount = count;
      assert.ok(count > 4, `${count} pages`);
      assert.equal(messagesBeforeReply, count);
      assert.deepEqual(seen.map((m) => m.page), Array.from({ length: count }, (_, i) => i + 1));
      assert.ok(seen.every((m) => m.count === count && m.name === `page-${String(m.page).padStart(5, '0')}.png`));
      assert.deepEqual(order.message, ['count', 'page', 'name']);
      assert.deepEqual(names, seen.map((m) => m.name));
      assert.ok(complete.every(Boolean), 'every file was complete when its message arrived');
      // 5.5 x 8.5 in without bleed; the safe gutter of a short book.
      assert.deepEqual(order.sheet, SHEET_KEYS);
      assert.equal(sheet.width, 396);
      assert.equal(sheet.height, 612);
      assert.equal(sheet.trimWidth, 396);
      assert.equal(sheet.safeGutter, 27);
      assert.equal(sheet.safeEdge, 18);
    });

    await t.test('a PDF of the same book is written to out and passes qpdf --check', async () => {
      const out = join(work, 'book.pdf');
      writeFileSync(out, 'an older file that the export replaces');
      assert.deepEqual(await d.invoke('typeset_pdf', { ...base, out }), []);
      execFileSync('qpdf', ['--check', out], { stdio: 'pipe' });
      assert.equal(Number(execFileSync('qpdf', ['--show-npages', out]).toString()), pageCount);
    });

    await t.test('two overlapping calls with their own folders both finish', async () => {
      const a = join(work, 'a');
      const b = join(work, 'b');
      mkdirSync(a);
      mkdirSync(b);
      // The second manuscript is long enough to travel in the request body, as a novel's does.
      const long = document + ' '.repeat(40000);
      const [first, second] = await Promise.all([
        preview(d, { ...base, ppi: 72, wanted: [3, 1, 3], dir: a }),
        preview(d, { ...base, document: long, ppi: 96.5, wanted: [], dir: b }),
      ]);
      assert.deepEqual(first.reply[1], ['page-00003.png', 'page-00001.png', 'page-00003.png']);
      assert.deepEqual(first.seen.map((m) => m.page), [3, 1, 3]);
      assert.equal(second.reply[1].length, pageCount);
      assert.equal(second.messagesBeforeReply, pageCount);
      assert.ok([...first.complete, ...second.complete].every(Boolean));
    });

    await t.test('refusals: arguments, the engine\'s own message, an out that cannot be written', async () => {
      assert.equal(await rejects(d.invoke('typeset_preview', { ...base, ppi: '96', wanted: [], dir: work })),
        'invalid args `ppi` for command `typeset_preview`: invalid type: string "96", expected a number');
      assert.match(await rejects(d.invoke('typeset_preview', { ...base, ppi: 100000, wanted: [], dir: work })),
        /^invalid args `ppi` for command `typeset_preview`: invalid value: .*at most 1200$/);
      assert.match(await rejects(d.invoke('typeset_pdf', { ...base, document: '{', out: join(work, 'x.pdf') })),
        /^document: /);
      const nowhere = join(work, 'missing', 'book.pdf');
      assert.equal(await rejects(d.invoke('typeset_pdf', { ...base, out: nowhere })),
        `${nowhere}: No such file or directory`);
    });
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
