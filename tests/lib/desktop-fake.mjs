// A stand-in for the desktop program in end-to-end tests: the page's desktop calls are answered from a
// temporary folder through Playwright's exposeBinding (on a page or a whole context). Paths outside that
// folder are refused.
import { mkdtemp, mkdir, readFile, readdir, rename, rm, writeFile, access, stat, lstat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, dirname, join, relative, resolve, sep } from 'node:path';
import { makePng } from './png.mjs';

// The log service's levels are numbers, 1 (trace) to 5 (error).
const levelNames = { 1: 'trace', 2: 'debug', 3: 'info', 4: 'warn', 5: 'error' };

// Argument names and results follow the desktop program's bridge; bytes travel as base64 here.
export async function installFakeDesktop(target, { name = 'Tessalind', version = '0.9.7' } = {}) {
  const root = await mkdtemp(join(tmpdir(), 'tessalind-desktop-'));
  const folders = { Resource: join(root, 'resources'), Temp: join(root, 'tmp'), AppLog: join(root, 'logs') };
  for (const dir of Object.values(folders)) await mkdir(dir, { recursive: true });
  const logs = [];
  const dialogAnswers = [];
  const calls = [];
  /** Every full-screen change the page asked for, in order. */
  const fullscreen = [];

  // The typesetter's stand-in: page images of `pagesFor(call)` pages (page n is 10 + n pixels wide, so
  // a test can tell the pages apart), each announced on the call's channel once written. `before`, when
  // set, runs first and may hold a call back.
  const typeset = {
    calls: [],
    pagesFor: () => 3,
    before: undefined,
    warnings: [],
    sheet: { width: 432, height: 648, trimWidth: 432, trimHeight: 648, inside: 54, outside: 36, top: 54, bottom: 43.2, safeGutter: 27, safeEdge: 18 },
  };

  const inside = (path) => {
    const full = resolve(String(path));
    if (full !== root && !full.startsWith(root + sep)) throw new Error(`path not allowed: ${path}`);
    return full;
  };

  // As the desktop program does with a `root` (the project folder of a change): the path must be the root or
  // below it, and no folder between them may be a link. (The program opens each folder from the one before;
  // here they are looked at just before the change.)
  const inRoot = async (path, root) => {
    if (root === undefined || root === null) return;
    const full = resolve(String(path));
    const top = resolve(String(root));
    if (full !== top && !full.startsWith(top + sep)) throw new Error(`${path}: not inside the folder ${root}`);
    const parts = full === top ? [] : relative(top, dirname(full)).split(sep).filter(Boolean);
    let at = top;
    for (const part of parts) {
      at = join(at, part);
      const info = await lstat(at).catch(() => undefined);
      if (info?.isSymbolicLink()) throw new Error(`${path}: a folder on the way inside ${root} is a symbolic link; nothing is written through one`);
    }
  };

  // As the desktop program does: a temporary file beside the target, renamed into place.
  let temps = 0;
  const replaceFile = async (path, data) => {
    const target = inside(path);
    const temp = join(dirname(target), `.${basename(target)}.tmp-${process.pid}-${++temps}`);
    await writeFile(temp, data);
    await rename(temp, target);
  };

  const handlers = {
    'plugin:fs|exists': async ({ path }) => access(inside(path)).then(() => true, () => false),
    'plugin:fs|read_text_file': ({ path }) => readFile(inside(path), 'utf8'),
    'plugin:fs|read_file': async ({ path }) => (await readFile(inside(path))).toString('base64'),
    'plugin:fs|write_text_file': async ({ path, contents, root }) => (await inRoot(path, root), replaceFile(path, contents)),
    'plugin:fs|write_file': async ({ path, data, root }) => (await inRoot(path, root), replaceFile(path, Buffer.from(data, 'base64'))),
    'plugin:fs|mkdir': async ({ path, root }) => (await inRoot(path, root), mkdir(inside(path), { recursive: true })),
    'plugin:fs|read_dir': async ({ path }) =>
      Promise.all((await readdir(inside(path), { withFileTypes: true })).map(async (d) => ({
        name: d.name,
        isDirectory: d.isDirectory(),
        isFile: d.isFile(),
        isSymlink: d.isSymbolicLink(),
        ...(d.isFile() ? { size: (await stat(join(inside(path), d.name))).size } : {}),
      }))),
    'plugin:fs|remove': async ({ path, recursive, root }) => (await inRoot(path, root), rm(inside(path), { recursive: !!recursive })),
    'plugin:dialog|open': () => dialogAnswers.shift() ?? null,
    'plugin:dialog|save': () => dialogAnswers.shift() ?? null,
    'plugin:dialog|message': () => null,
    'plugin:path|resolve_directory': ({ directory }) => {
      if (!(directory in folders)) throw new Error(`unknown folder: ${directory}`);
      return folders[directory];
    },
    'plugin:app|name': () => name,
    'plugin:app|version': () => version,
    'plugin:log|log': ({ level, message }) => void logs.push({ level: levelNames[level] ?? String(level), message }),
    'plugin:window|is_fullscreen': () => fullscreen.at(-1) ?? false,
    'plugin:window|set_fullscreen': ({ value }) => void fullscreen.push(value),
    'plugin:window|destroy': () => null,
    'plugin:shell|open': () => null,
    typeset_preview: async (args, source) => {
      const call = { command: 'typeset_preview', args, style: JSON.parse(args.printStyle), document: JSON.parse(args.document) };
      typeset.calls.push(call);
      await typeset.before?.(call);
      const count = typeset.pagesFor(call);
      const names = [];
      for (let page = 1; page <= count; page++) {
        const name = `page-${String(page).padStart(5, '0')}.png`;
        await writeFile(join(inside(args.dir), name), makePng(10 + page, 15, () => [255, 255, 255, 255]));
        names.push(name);
        await source.page.evaluate(([id, m]) => window.__tessalindFakeEmit?.(id, m), [args.onPage, { count, page, name }]);
      }
      return [count, names, typeset.sheet];
    },
    typeset_pdf: async (args) => {
      const call = { command: 'typeset_pdf', args, style: JSON.parse(args.printStyle), document: JSON.parse(args.document) };
      typeset.calls.push(call);
      await typeset.before?.(call);
      await writeFile(inside(args.out), '%PDF-1.7\n%%EOF\n');
      return typeset.warnings;
    },
  };

  await target.exposeBinding('__tessalindFake', async (source, command, args) => {
    calls.push(command);
    const handler = handlers[command];
    if (!handler) return { error: `${command} not allowed` };
    try {
      return { ok: (await handler(args ?? {}, source)) ?? null };
    } catch (e) {
      return { error: e instanceof Error ? e.message : String(e) };
    }
  });

  return {
    root,
    folders,
    logs,
    calls,
    fullscreen,
    typeset,
    answerNextDialog: (value) => dialogAnswers.push(value),
    cleanup: () => rm(root, { recursive: true, force: true }),
  };
}
