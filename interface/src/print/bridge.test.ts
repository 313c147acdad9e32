import { describe, expect, it } from 'vitest';
import type { DesktopHost } from '../desktop';
import { browserHost } from '../desktop/none';
import { exportPdf, jobFolderName, previewBook, runTypesetter } from './bridge';
import type { Block, PrintDocument } from './document';
import { defaultPrintStyle } from './style';

const PIC = '11111111-2222-4333-8444-555555555555.png';
const GONE = '99999999-2222-4333-8444-555555555555.jpg';
const ORN = 'aaaaaaaa-2222-4333-8444-555555555555.svg';

/** A desktop over an in-memory file tree that records the typesetting calls it is given. */
function memoryHost(typeset: Partial<DesktopHost['typeset']> = {}) {
  const files = new Map<string, Uint8Array>();
  const dirs = new Set<string>(['/tmp', '/res']);
  const calls: { command: string; args: { [key: string]: unknown } }[] = [];
  const host: DesktopHost = {
    ...browserHost,
    isDesktop: true,
    kind: 'fake',
    path: { ...browserHost.path, tempDir: async () => '/tmp', resourceDir: async () => '/res' },
    fs: {
      ...browserHost.fs,
      exists: async (p) => files.has(p) || dirs.has(p),
      readFile: async (p) => {
        const f = files.get(p);
        if (!f) throw new Error(`${p}: No such file or directory`);
        return f;
      },
      writeFile: async (p, b) => void files.set(p, b),
      mkdir: async (p) => void dirs.add(p),
      remove: async (p) => {
        for (const k of [...files.keys()]) if (k === p || k.startsWith(p + '/')) files.delete(k);
        for (const k of [...dirs]) if (k === p || k.startsWith(p + '/')) dirs.delete(k);
      },
    },
    dialog: { ...browserHost.dialog, save: async () => '/out/My book.pdf' },
    typeset: {
      pdf: async (args) => {
        calls.push({ command: 'pdf', args: { ...args } });
        files.set(args.out, new Uint8Array([37, 80, 68, 70]));
        return [];
      },
      preview: async (args, onPage) => {
        calls.push({ command: 'preview', args: { ...args } });
        for (const page of [1, 2, 3]) {
          files.set(`${args.dir}/page-${page}.png`, new Uint8Array([page]));
          onPage?.({ count: 3, page, name: `page-${page}.png` });
        }
        return [3, ['page-1.png', 'page-2.png', 'page-3.png'], { width: 432, height: 648 }];
      },
      ...typeset,
    },
  };
  const jobFolders = () => [...dirs].filter((d) => d.startsWith('/tmp/tessalind-print-'));
  return { host, files, calls, jobFolders };
}

const book = (blocks: Block[]): PrintDocument => ({ title: 'My book', author: 'A', blocks, wordCount: 10, sceneCount: 1, chapterCount: 1 });
const image = (name: string, placement: 'half' | 'full' = 'full'): Block => ({ type: 'image', name, alt: '', placement });

describe('the typesetter bridge', () => {
  it('names job folders uniquely even within one millisecond', () => {
    const names = new Set(Array.from({ length: 50 }, () => jobFolderName(1234)));
    expect(names.size).toBe(50);
    for (const n of names) expect(n).toMatch(/^tessalind-print-1234-/);
  });

  it('hands streamed pages on in message order and removes its folder, also when the call fails', async () => {
    const { host, jobFolders } = memoryHost();
    const seen: number[] = [];
    const result = await runTypesetter(book([]), defaultPrintStyle(), { mode: 'preview', folder: null, host, onPage: (p, bytes) => seen.push(p * 10 + bytes[0]) });
    expect(seen).toEqual([11, 22, 33]);
    expect(result.pages).toEqual([]);
    expect(result.sheet?.width).toBe(432);
    expect(Number.isNaN(result.sheet?.safeEdge)).toBe(true);
    expect(jobFolders()).toEqual([]);

    const quiet = await runTypesetter(book([]), defaultPrintStyle(), { mode: 'preview', folder: null, host });
    expect(quiet.pages.map((b) => b[0])).toEqual([1, 2, 3]);

    const failing = memoryHost({ preview: async () => Promise.reject(new Error('document: bad')) });
    await expect(runTypesetter(book([]), defaultPrintStyle(), { mode: 'preview', folder: null, host: failing.host })).rejects.toThrow('document: bad');
    expect(failing.jobFolders()).toEqual([]);
  });

  it('hands pages on in message order even when later reads finish first, and skips a page that cannot be read', async () => {
    const { host, files } = memoryHost();
    const read = host.fs.readFile;
    host.fs.readFile = async (p) => {
      if (p.endsWith('page-2.png')) files.delete(p);
      await new Promise((r) => setTimeout(r, p.endsWith('page-1.png') ? 30 : 0));
      return read(p);
    };
    const seen: number[] = [];
    await runTypesetter(book([]), defaultPrintStyle(), { mode: 'preview', folder: null, host, onPage: (p) => seen.push(p) });
    expect(seen).toEqual([1, 3]);
  });

  it('stages pictures from the picture store, narrowed, and names those left out of the PDF', async () => {
    const { host, calls, jobFolders } = memoryHost();
    const style = defaultPrintStyle();
    style.customOrnaments.scene.file = ORN;
    style.chapterArt.file = 'missing-art.png';
    const store = new Map([
      [PIC, new Uint8Array(4000)],
      [ORN, new Uint8Array([60])],
    ]);
    const narrowed: [string, number][] = [];
    const result = await runTypesetter(book([image(PIC, 'half'), image(PIC, 'full'), image(GONE)]), style, {
      mode: 'pdf',
      folder: '/project.novel',
      host,
      readPicture: async (name) => store.get(name),
      narrow: async (bytes, mime, width) => {
        narrowed.push([mime, width]);
        return bytes.subarray(0, 10);
      },
    });
    const sent = calls[0].args;
    expect(sent.bundle).toMatch(/^\/tmp\/tessalind-print-/);
    expect(sent.out).toBe(`${sent.bundle}/book.pdf`);
    expect(JSON.parse(sent.document as string).blocks.map((b: Block) => (b.type === 'image' ? b.name : b.type))).toEqual([PIC, PIC]);
    expect(narrowed).toEqual([['image/png', 1710]]);
    expect(result.pdf).toEqual(new Uint8Array([37, 80, 68, 70]));
    expect(result.warnings).toEqual([
      `${GONE} is not in the project, so the book is set without it.`,
      'The chapter artwork is not in the project, so the book is set without it.',
    ]);
    expect(jobFolders()).toEqual([]);
  });

  it('sends every text as written, for the PDF and the preview alike: the typesetter cuts long runs of marks itself', async () => {
    const { host, calls } = memoryHost();
    const accents = '\u0301'.repeat(1000);
    const joined = `e${'\u0301'.repeat(30)}\u034f${'\u0301'.repeat(30)}`;
    const document = book([{ type: 'paragraph', runs: [{ text: `a${accents}` }, { text: joined }] }]);
    await runTypesetter(document, defaultPrintStyle(), { mode: 'pdf', folder: null, host });
    await runTypesetter(document, defaultPrintStyle(), { mode: 'preview', folder: null, host });
    for (const call of calls) {
      const runs: { text: string }[] = JSON.parse(call.args.document as string).blocks[0].runs;
      expect(runs.map((r) => r.text)).toEqual([`a${accents}`, joined]);
    }
    expect(calls.length).toBe(2);
  });

  it("names the style's drawings and pictures by the place they fill, never by their stored names", async () => {
    const { host, files } = memoryHost({
      pdf: async (args) => {
        files.set(args.out, new Uint8Array([1]));
        return [`The drawing ${ORN} is larger than 8 MB, more than an ornament may be, so the book is set without it.`, 'Widow on page 3.'];
      },
    });
    const style = defaultPrintStyle();
    style.customOrnaments.scene.file = ORN;
    const result = await runTypesetter(book([]), style, { mode: 'pdf', folder: null, host });
    expect(result.warnings).toEqual([
      'The scene break artwork is larger than 8 MB, more than an ornament may be, so the book is set without it.',
      'Widow on page 3.',
      'The scene break artwork is not in the project, so the book is set without it.',
    ]);
  });

  it('exports to the chosen path and reports it with the warnings', async () => {
    const { host, files } = memoryHost({
      pdf: async (args) => {
        files.set(args.out, new Uint8Array([1]));
        return ['Widow on page 3.', 'Face missing.'];
      },
    });
    const notices: string[] = [];
    await exportPdf(book([]), defaultPrintStyle(), null, (t) => notices.push(t), { host });
    expect(files.get('/out/My book.pdf')).toEqual(new Uint8Array([1]));
    expect(notices).toEqual(['Exported to /out/My book.pdf. Widow on page 3. Face missing.']);

    const plain = memoryHost();
    await exportPdf(book([]), defaultPrintStyle(), null, (t) => notices.push(t), { host: plain.host });
    expect(notices[1]).toBe('Exported to /out/My book.pdf');
    expect(plain.calls[0].args.bundle).toBeNull();

    const empty = memoryHost({ pdf: async () => [] });
    await expect(exportPdf(book([]), defaultPrintStyle(), null, () => {}, { host: empty.host })).rejects.toThrow('The typesetter produced no file.');
    expect(empty.jobFolders()).toEqual([]);
  });
});

describe('the whole-book preview', () => {
  it('keeps its page files until closed, reads any page on demand, and gives nothing after closing', async () => {
    const { host, jobFolders, calls } = memoryHost();
    const seen: [number, number][] = [];
    const { pages, done } = previewBook(book([]), defaultPrintStyle(), { folder: null, host, onPage: (p, count) => seen.push([p, count]) });
    const result = await done;
    expect(seen).toEqual([[1, 3], [2, 3], [3, 3]]);
    expect(result.pageCount).toBe(3);
    expect(result.sheet?.width).toBe(432);
    expect(calls[0].args.ppi).toBe(96);
    expect(jobFolders()).toHaveLength(1);
    expect((await pages.read(3))?.[0]).toBe(3);
    expect((await pages.read(1))?.[0]).toBe(1);
    expect(await pages.read(4)).toBeUndefined();
    await pages.close();
    expect(jobFolders()).toEqual([]);
    expect(await pages.read(2)).toBeUndefined();
  });

  it('closed while the typesetter runs, removes the folder once it has stopped; a failed run keeps the pages it announced', async () => {
    let finish!: () => void;
    const held = new Promise<void>((r) => (finish = r));
    const slow = memoryHost({
      preview: async (_args, onPage) => {
        onPage?.({ count: 2, page: 1, name: 'page-1.png' });
        await held;
        return [2, [], null];
      },
    });
    const run = previewBook(book([]), defaultPrintStyle(), { folder: null, host: slow.host, onPage: () => {} });
    await new Promise((r) => setTimeout(r, 0));
    expect(slow.jobFolders()).toHaveLength(1);
    const closing = run.pages.close();
    expect(slow.jobFolders()).toHaveLength(1);
    finish();
    await closing;
    expect(slow.jobFolders()).toEqual([]);

    const failing = memoryHost({
      preview: async (args, onPage) => {
        failing.files.set(`${args.dir}/page-1.png`, new Uint8Array([7]));
        onPage?.({ count: 2, page: 1, name: 'page-1.png' });
        throw new Error('The typesetter stopped.');
      },
    });
    const broken = previewBook(book([]), defaultPrintStyle(), { folder: null, host: failing.host, onPage: () => {} });
    await expect(broken.done).rejects.toThrow('The typesetter stopped.');
    expect((await broken.pages.read(1))?.[0]).toBe(7);
    await broken.pages.close();
    expect(failing.jobFolders()).toEqual([]);
  });
});
