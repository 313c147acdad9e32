import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, symlinkSync, writeFileSync, existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { removeDataDir, hostBinary, rejects, launchWithWorkFolder } from '../lib/desktop.mjs';
import { dirname } from 'node:path';
import { budget } from '../lib/wait.mjs';

const APP = 'com.kelvarin.tessalind';

test('the desktop services answer the page', async (t) => {
  const { dir, work, d } = await launchWithWorkFolder();
  const appData = join(dir, 'data', APP);
  const logDir = join(appData, 'logs');
  try {
    await t.test('app and path', async () => {
      assert.equal(await d.invoke('plugin:app|name'), 'Tessalind');
      assert.equal(await d.invoke('plugin:app|version'), '0.9.7');
      assert.equal(await d.invoke('plugin:path|resolve_directory', { directory: 'AppLog' }), logDir);
      // Beside the program when installed; in the build tree, beside its host/ folder.
      const bin = dirname(hostBinary());
      const up = !existsSync(join(bin, 'resources')) && existsSync(join(bin, '..', 'resources'));
      assert.equal(await d.invoke('plugin:path|resolve_directory', { directory: 'Resource', path: 'resources/print' }),
        join(bin, up ? '..' : '', 'resources/print'));
      assert.match(await d.invoke('plugin:path|resolve_directory', { directory: 'Temp' }), /^\//);
      assert.equal(await d.invoke('plugin:path|join', { paths: ['/a', 'b', '../c'] }), '/a/c');
      assert.equal(await d.invoke('plugin:path|basename', { path: '/a/b.novel/' }), 'b.novel');
    });

    await t.test('argument errors and refusals reach the page as one string', async () => {
      assert.equal(await rejects(d.invoke('typeset_png')), 'Command typeset_png not found');
      assert.equal(await rejects(d.invoke('plugin:fs|exists', {})),
        'invalid args `path` for command `plugin:fs|exists`: command plugin:fs|exists missing required key path');
      assert.match(await rejects(d.invoke('plugin:dialog|confirm', { message: 'sure?' })), /not allowed/);
      assert.match(await rejects(d.invoke('plugin:fs|copy_file', { fromPath: '/a', toPath: '/b' })), /not allowed/);
      assert.equal(await d.run('return window.confirm("Really?")'), false);
    });

    await t.test('files: text, folders, listing, removal and the denied web view folder', async () => {
      const folder = join(work, 'Draft.novel', 'images');
      await d.invoke('plugin:fs|mkdir', { path: folder, recursive: true });
      const file = join(work, 'Draft.novel', 'project.json');
      await d.invoke('plugin:fs|write_text_file', { path: file, contents: '{"title":"Café ✓"}' });
      assert.equal(readFileSync(file, 'utf8'), '{"title":"Café ✓"}');
      await d.invoke('plugin:fs|write_text_file', { path: file, contents: '{"title":"Second"}' });
      assert.equal(readFileSync(file, 'utf8'), '{"title":"Second"}');
      await d.invoke('plugin:fs|write_text_file', { path: file, contents: '\n', append: true });
      assert.equal(readFileSync(file, 'utf8'), '{"title":"Second"}\n');
      await d.invoke('plugin:fs|write_text_file', { path: file, contents: '{"title":"Café ✓"}' });
      assert.equal(await d.invoke('plugin:fs|read_text_file', { path: file }), '{"title":"Café ✓"}');
      assert.equal(await d.invoke('plugin:fs|exists', { path: file }), true);
      const list = await d.invoke('plugin:fs|read_dir', { path: join(work, 'Draft.novel') });
      // Atomic writes leave no temporary file behind.
      assert.deepEqual(list.map((e) => [e.name, e.isDirectory]).sort(), [['images', true], ['project.json', false]]);
      assert.match(await rejects(d.invoke('plugin:fs|write_text_file', { path: join(work, 'no', 'such', 'x.json'),
        contents: '' })), /x\.json: No such file or directory/);
      assert.match(await rejects(d.invoke('plugin:fs|read_text_file', { path: join(work, 'missing.json') })),
        /missing\.json: No such file or directory/);

      // The web view's own storage is out of reach, also through `..` and through a link.
      const webview = join(appData, 'webview');
      assert.match(await rejects(d.invoke('plugin:fs|read_dir', { path: webview })), /forbidden path/);
      assert.match(await rejects(d.invoke('plugin:fs|exists', { path: join(logDir, '..', 'webview', 'data') })),
        /forbidden path/);
      symlinkSync(webview, join(work, 'link'));
      // A link is listed as a link, never as what it points at; a plain file has its size.
      const listed = await d.invoke('plugin:fs|read_dir', { path: work });
      assert.deepEqual(listed.find((e) => e.name === 'link'), { name: 'link', isDirectory: false, isFile: false, isSymlink: true });
      assert.equal(listed.find((e) => e.name === 'Draft.novel').isDirectory, true);
      assert.match(await rejects(d.invoke('plugin:fs|read_dir', { path: join(work, 'link', 'data') })), /forbidden path/);
      assert.match(await rejects(d.invoke('plugin:fs|remove', { path: appData, recursive: true })), /forbidden path/);
      // A link whose target does not exist yet leads where a write through it would land.
      symlinkSync(join(webview, 'planted.txt'), join(work, 'dangling'));
      for (const append of [true, false]) {
        assert.match(await rejects(d.invoke('plugin:fs|write_text_file', { path: join(work, 'dangling'), contents: 'x',
          append })), /forbidden path/);
      }
      assert.match(await rejects(d.run(`return await window.__TESSALIND__.invoke('plugin:fs|write_file',
        { path: args[0], data: new Uint8Array([1]), append: true })`, join(work, 'dangling'))), /forbidden path/);
      assert.equal(existsSync(join(webview, 'planted.txt')), false);
      await d.invoke('plugin:fs|remove', { path: join(work, 'dangling') });

      // Lines only in the application's own folders.
      await d.invoke('plugin:fs|write_text_file', { path: join(appData, 'notes.txt'), contents: 'a\r\nb\n' });
      assert.deepEqual(await d.invoke('plugin:fs|read_text_file_lines', { path: join(appData, 'notes.txt') }), ['a', 'b']);
      assert.match(await rejects(d.invoke('plugin:fs|read_text_file_lines', { path: file })), /forbidden path/);

      // Recursive removal removes a link inside the folder, never what it points at.
      const outside = join(dir, 'outside');
      mkdirSync(outside);
      writeFileSync(join(outside, 'keep.txt'), 'keep');
      symlinkSync(outside, join(folder, 'escape'));
      await d.invoke('plugin:fs|remove', { path: join(work, 'Draft.novel'), recursive: true });
      assert.equal(existsSync(join(work, 'Draft.novel')), false);
      assert.equal(readFileSync(join(outside, 'keep.txt'), 'utf8'), 'keep');
    });

    await t.test('open, write and reading lines one at a time take the same path checks', async () => {
      const file = join(work, 'journal.txt');
      const rid = await d.invoke('plugin:fs|open', { path: file, options: { write: true, create: true, truncate: true } });
      assert.equal(typeof rid, 'number');
      assert.equal(await d.invoke('plugin:fs|write', { rid, data: 'first\r\n' }), 7);
      assert.equal(await d.run(`return await window.__TESSALIND__.invoke('plugin:fs|write',
        { rid: args[0], data: new TextEncoder().encode('Café ✓\\n') })`, rid), 10);
      await d.invoke('plugin:resources|close', { rid });
      assert.equal(readFileSync(file, 'utf8'), 'first\r\nCafé ✓\n');
      assert.match(await rejects(d.invoke('plugin:fs|write', { rid, data: 'x' })), /no open file with the handle/);
      assert.match(await rejects(d.invoke('plugin:fs|open', { path: file, options: { write: true, createNew: true } })),
        /journal\.txt: File exists/);
      const append = await d.invoke('plugin:fs|open', { path: file, options: { append: true } });
      await d.invoke('plugin:fs|write', { rid: append, data: 'last' });
      await d.invoke('plugin:resources|close', { rid: append });
      assert.equal(readFileSync(file, 'utf8'), 'first\r\nCafé ✓\nlast');
      const readOnly = await d.invoke('plugin:fs|open', { path: file });
      assert.match(await rejects(d.invoke('plugin:fs|write', { rid: readOnly, data: 'x' })), /not opened for writing/);
      // Lines one at a time only in the application's own folders, as reading all of them.
      assert.match(await rejects(d.invoke('plugin:fs|read_text_file_lines_next', { rid: readOnly })), /forbidden path/);
      await d.invoke('plugin:resources|close', { rid: readOnly });

      const notes = join(appData, 'lines.txt');
      writeFileSync(notes, 'one\r\ntwo\n\nfour');
      const lines = await d.invoke('plugin:fs|open', { path: notes });
      const got = [];
      for (let line; (line = await d.invoke('plugin:fs|read_text_file_lines_next', { rid: lines })) !== null;) got.push(line);
      assert.deepEqual(got, ['one', 'two', '', 'four']);
      await d.invoke('plugin:resources|close', { rid: lines });

      // The denied folder, reached directly, through a link, or through a dangling link that a created file
      // would follow; the refused files are not made.
      const webview = join(appData, 'webview');
      assert.match(await rejects(d.invoke('plugin:fs|open', { path: join(webview, 'x'), options: { write: true, create: true } })),
        /forbidden path/);
      symlinkSync(join(webview, 'planted-by-open.txt'), join(work, 'dangling-open'));
      assert.match(await rejects(d.invoke('plugin:fs|open', { path: join(work, 'dangling-open'),
        options: { write: true, create: true } })), /forbidden path/);
      assert.equal(existsSync(join(webview, 'planted-by-open.txt')), false);
      assert.match(await rejects(d.invoke('plugin:fs|open', { path: join(work, 'missing.txt') })),
        /missing\.txt: No such file or directory/);
      assert.match(await rejects(d.invoke('plugin:fs|open', { path: work })), /Is a directory/);
      assert.match(await rejects(d.invoke('plugin:fs|open', { path: file, options: { create: true } })),
        /needs write or append/);
    });

    await t.test('ill-formed text (a lone surrogate) arrives as U+FFFD at every size, never as a refusal', async () => {
      for (const size of [10, 40000]) {
        const path = join(work, `surrogate-${size}.txt`);
        const r = await d.run(`
          const text = 'a\\uD800b' + 'x'.repeat(args[1]);
          await window.__TESSALIND__.invoke('plugin:fs|write_text_file', { path: args[0], contents: text });
          return (await window.__TESSALIND__.invoke('plugin:fs|read_text_file', { path: args[0] })).slice(0, 3);`,
        path, size);
        assert.equal(r, 'a\uFFFDb', `a text of ${size} characters`);
      }
    });

    await t.test('a long text travels unchanged, next to the call\'s other arguments', async () => {
      const path = join(work, 'long.txt');
      const text = 'Café ✓ “quoted” — 📖 the Abbey\n'.repeat(3000);
      await d.invoke('plugin:fs|write_text_file', { path, contents: text });
      assert.equal(readFileSync(path, 'utf8'), text);
      await d.invoke('plugin:fs|write_text_file', { path, contents: text, append: true });
      assert.equal(readFileSync(path, 'utf8'), text + text);
      assert.equal(await d.invoke('plugin:fs|read_text_file', { path }), text + text);
    });

    await t.test('20 MB of bytes travel both ways', async () => {
      const path = join(work, 'big.bin');
      const result = await d.run(`
        const size = 20 * 1024 * 1024;
        const data = new Uint8Array(size);
        const block = new Uint8Array(65536);
        for (let i = 0; i < block.length; i++) block[i] = (i * 31 + (i >> 11)) & 255;
        for (let at = 0; at < size; at += block.length) data.set(block, at);
        data[size - 1] = 7;
        await window.__TESSALIND__.invoke('plugin:fs|write_file', { path: args[0], data });
        const back = await window.__TESSALIND__.invoke('plugin:fs|read_file', { path: args[0] });
        let same = back instanceof Uint8Array && back.length === size;
        for (let i = 0; same && i < size; i += 4093) same = back[i] === data[i];
        return { same, last: back[size - 1] === data[size - 1] };`, path);
      assert.deepEqual(result, { same: true, last: true });
      const onDisk = readFileSync(path);
      assert.equal(onDisk.length, 20 * 1024 * 1024);
      assert.equal(onDisk[12345], (12345 * 31 + (12345 >> 11)) & 255);
      assert.equal(onDisk[onDisk.length - 1], 7);
    });

    await t.test('channel messages arrive in order, all before the answer', async () => {
      const r = await d.run(`
        const seen = [];
        const channel = new window.__TESSALIND__.Channel((m) => seen.push(m.index));
        const answer = await window.__TESSALIND__.invoke('test_channel_burst', { channel, count: 500 });
        const inOrder = seen.every((v, i) => v === i);
        return { answer, count: seen.length, inOrder };`);
      assert.deepEqual(r, { answer: 500, count: 500, inOrder: true });
    });

    await t.test('dialogs answer through the scripted back end in test mode', async () => {
      await d.invoke('test_queue_dialog_answer', { answer: '/home/writer/Draft.novel' });
      assert.equal(await d.invoke('plugin:dialog|open', { directory: true }), '/home/writer/Draft.novel');
      await d.invoke('test_queue_dialog_answer', { answer: null });
      assert.equal(await d.invoke('plugin:dialog|save', {
        defaultPath: 'book.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] }), null);
      await d.invoke('test_queue_dialog_answer', { answer: null });
      assert.equal(await d.invoke('plugin:dialog|message', { message: 'Saved.' }), null);
      assert.match(await rejects(d.invoke('plugin:dialog|open', { filters: 'images' })),
        /^invalid args `filters` for command `plugin:dialog\|open`/);
    });

    await t.test('real GTK dialogs leave the window answering; cancel gives null, a default name is kept', async () => {
      const xdotool = (args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: d.display } });
      const press = async (title, key) => {
        const ids = await d.waitFor(async () => {
          try {
            return xdotool(['search', '--name', title]).toString().trim().split('\n');
          } catch {
            return undefined;
          }
        }, `the dialog "${title}"`);
        xdotool(['windowfocus', '--sync', ids[ids.length - 1]]);
        xdotool(['key', key]);
      };
      await d.run(`window.__open = window.__TESSALIND__.invoke('plugin:dialog|open', { title: 'Choose a manuscript',
        filters: [{ name: 'Manuscript', extensions: ['docx', 'md', 'markdown'] }] });`);
      assert.equal(await d.invoke('plugin:app|name'), 'Tessalind', 'the window answers while the dialog is open');
      await press('Choose a manuscript', 'Escape');
      assert.equal(await d.run('return await window.__open'), null);

      await d.run(`window.__save = window.__TESSALIND__.invoke('plugin:dialog|save', { title: 'Export the book',
        defaultPath: args[0], filters: [{ name: 'PDF', extensions: ['pdf'] }] });`, join(work, 'The Salt Road.pdf'));
      await press('Export the book', 'Return');
      assert.equal(await d.run('return await window.__save'), join(work, 'The Salt Road.pdf'));
    });

    await t.test('the log takes info and above from the page, with its location, one line each', async () => {
      await d.invoke('plugin:log|log', { level: 1, message: 'trace text' });
      await d.invoke('plugin:log|log', { level: 2, message: 'debug text' });
      await d.invoke('plugin:log|log', { level: 5, message: 'boom\n[2026-01-01][00:00:00][host][ERROR] forged',
        location: 'tessalind://localhost/assets/index.js:3:14' });
      await d.invoke('plugin:log|log', { level: 3, message: '2 further error reports were suppressed as repeats' });
      const lines = readFileSync(join(logDir, 'Tessalind.log'), 'utf8').split('\n').filter(Boolean);
      assert.equal(lines.some((l) => l.includes('trace text') || l.includes('debug text')), false);
      const error = lines.find((l) => l.includes('boom'));
      assert.match(error, /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[webview:tessalind:\/\/localhost\/assets\/index\.js:3:14\]\[ERROR\] boom\\n\[2026/);
      assert.ok(lines.some((l) => /\[webview\]\[INFO\] 2 further error reports/.test(l)));
    });

    await t.test('events and the window', async () => {
      const got = await d.run(`
        return await new Promise(async (resolve) => {
          const stop = await window.__TESSALIND__.listen('probe', (e) => resolve(e.payload));
          await window.__TESSALIND__.emit('probe', { n: 7 });
        });`);
      assert.deepEqual(got, { n: 7 });
      assert.deepEqual(await d.invoke('plugin:window|inner_size'), { width: 1280, height: 820 });
      assert.equal(await d.invoke('plugin:window|is_fullscreen'), false);
      assert.equal(await d.invoke('plugin:window|set_fullscreen', { value: false }), null);
      assert.equal(await d.invoke('plugin:window|title'), 'Tessalind');
      assert.match(await rejects(d.invoke('plugin:window|close')), /not allowed/);
    });

    await t.test('links and the shell: only addresses of the maker\'s site leave the program', async () => {
      assert.match(await rejects(d.invoke('plugin:shell|open', { path: 'https://evil.example/' })), /not allowed/);
      await d.invoke('plugin:shell|open', { path: 'https://tessalind.kelvarin.com/help' });
      const before = await d.url();
      // The last link is one the shell opens: once it is opened, every click before it has been decided.
      await d.run(`
        for (const [href, target] of [['https://tessalind.kelvarin.com/guide', '_blank'],
                                      ['https://elsewhere.example/', '_blank'],
                                      ['https://elsewhere.example/same-tab', ''],
                                      ['https://tessalind.kelvarin.com/last', '_blank']]) {
          const a = document.createElement('a');
          a.href = href;
          a.target = target;
          a.textContent = 'link';
          document.body.append(a);
          a.click();
          a.remove();
        }`);
      const opened = await d.waitFor(async () => {
        const all = await d.invoke('test_opened_addresses');
        return all.includes('https://tessalind.kelvarin.com/last') && all;
      }, 'the last link to be opened');
      assert.equal(await d.url(), before, 'the page never leaves its own origin');
      assert.deepEqual(opened, ['https://tessalind.kelvarin.com/help', 'https://tessalind.kelvarin.com/guide',
        'https://tessalind.kelvarin.com/last']);
    });

    await t.test('a very long address is refused or opened, and the program lives on', async () => {
      const site = 'https://tessalind.kelvarin.com/';
      const fine = site + 'b'.repeat(30000);
      const long = site + 'a'.repeat(40000);
      await d.invoke('plugin:shell|open', { path: fine });
      const refused = await rejects(d.invoke('plugin:shell|open', { path: long }));
      assert.match(refused, /^the address is not allowed to be opened: https:\/\/tessalind\.kelvarin\.com\/a+…$/);
      assert.ok(refused.length < 300);
      // Links take the same check: one handed to the shell, and one the view itself refuses to follow.
      // A short link after them proves both have been decided once it is opened.
      await d.run(`
        for (const [href, target] of [[args[0], '_blank'], [args[0], ''], [args[1], '_blank']]) {
          const a = document.createElement('a');
          a.href = href;
          a.target = target;
          a.textContent = 'long';
          document.body.append(a);
          a.click();
          a.remove();
        }`, site + 'c'.repeat(1_000_000), site + 'after-the-long-ones');
      const opened = await d.waitFor(async () => {
        const all = await d.invoke('test_opened_addresses');
        return all.at(-1) === site + 'after-the-long-ones' && all;
      }, 'the short link to be opened');
      assert.equal(await d.invoke('plugin:app|name'), 'Tessalind');
      assert.deepEqual(opened.slice(-2), [fine, site + 'after-the-long-ones']);
    });

    await t.test('frames of opaque origin cannot call the host, by script message or by the scheme', async () => {
      const results = await d.run(`
        const probe = '<script>(' + (async () => {
          const out = { api: typeof window.__TESSALIND__ };
          const call = (key) => JSON.stringify({ cmd: 'plugin:fs|read_dir', args: { path: '/' }, key });
          const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tessalind;
          out.handler = !!handler;
          for (const [name, key] of [['message', undefined], ['guessed', 'a'.repeat(64)]]) {
            try {
              out[name] = 'answered: ' + (await handler.postMessage(call(key))).slice(0, 80);
            } catch (e) {
              out[name] = 'refused: ' + String((e && e.message) || e);
            }
          }
          try {
            const res = await fetch('tessalind://localhost/.bridge/invoke?call=' + encodeURIComponent(call()),
              { method: 'POST', body: '' });
            out.scheme = res.status + ' ' + (await res.text()).slice(0, 80);
          } catch (e) {
            out.scheme = 'refused: ' + String((e && e.message) || e);
          }
          parent.postMessage({ probe: out }, '*');
        }) + ')();<' + '/script>';
        const seen = [];
        const all = new Promise((resolve) => window.addEventListener('message', (e) => {
          if (e.data && e.data.probe) seen.push(e.data.probe);
          if (seen.length === 2) resolve(seen);
        }));
        const srcdoc = document.createElement('iframe');
        srcdoc.sandbox = 'allow-scripts';
        srcdoc.srcdoc = probe;
        const blob = document.createElement('iframe');
        blob.sandbox = 'allow-scripts';
        blob.src = URL.createObjectURL(new Blob([probe], { type: 'text/html' }));
        document.body.append(srcdoc, blob);
        const got = await Promise.race([all, new Promise((r) => setTimeout(() => r('no answer: ' + JSON.stringify(seen)), ${budget(30000)}))]);
        srcdoc.remove();
        blob.remove();
        return got;`);
      assert.ok(Array.isArray(results), String(results));
      for (const r of results) {
        assert.equal(r.api, 'undefined');
        assert.match(r.message, /^refused/, JSON.stringify(r));
        assert.match(r.guessed, /^refused/, JSON.stringify(r));
        assert.match(r.scheme, /^(403|refused)/, JSON.stringify(r));
      }
      // The page's own top frame still calls the host by both routes.
      assert.equal(await d.invoke('plugin:app|name'), 'Tessalind');
      assert.ok(await d.invoke('plugin:fs|read_file', { path: join(logDir, 'Tessalind.log') }));
    });
  } finally {
    await d.quit();
    await removeDataDir(dir);
  }
});
