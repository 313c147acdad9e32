import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import Dexie from 'dexie';

// The desktop program's file system, in memory: paths to bytes.
const files = new Map<string, Uint8Array>();
const reads: string[] = [];
// Symbolic links of a received folder; reading or writing through one fails the test.
const links = new Set<string>();
const through = (p: string) => [...links].some((l) => p === l || p.startsWith(l + '/'));
vi.mock('../desktop', async () => {
  const { joinPath } = await import('../desktop/types');
  const inFolder = (dir: string) =>
    [...files.keys()].filter((p) => p.startsWith(dir + '/') && !p.slice(dir.length + 1).includes('/')).map((p) => p.slice(dir.length + 1));
  const desktop = {
    isDesktop: true,
    fs: {
      exists: async (p: string) => files.has(p) || [...files.keys()].some((k) => k.startsWith(p + '/')),
      readFile: async (p: string) => {
        if (through(p)) throw new Error(`read through a link: ${p}`);
        reads.push(p);
        const b = files.get(p);
        if (!b) throw new Error(`no such file: ${p}`);
        return b;
      },
      writeFile: async (p: string, b: Uint8Array) => {
        if (through(p)) throw new Error(`wrote through a link: ${p}`);
        files.set(p, b);
      },
      mkdir: async () => {},
      readDir: async (p: string) => [
        ...inFolder(p).map((name) => ({ name, isFile: true, isDirectory: false })),
        ...[...links].filter((l) => l.slice(0, l.lastIndexOf('/')) === p).map((l) => ({ name: l.slice(p.length + 1), isFile: false, isDirectory: false, isSymlink: true })),
      ],
      remove: async (p: string) => void files.delete(p),
    },
  };
  return { desktop, isDesktop: true, joinPath };
});

const { closeDatabase, DATABASE_NAME } = await import('../db/database');
const repo = await import('./repository');
const store = await import('./store');
const { SVG_DECLARATIONS } = await import('./svgSafety');

const folder = '/books/salt.novel';
const bytes = (...b: number[]) => new Uint8Array(b);
// The least drawing the reader takes: stored byte for byte as it came.
const drawing = new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"/>');
const named = (n: number, ext = 'png') => `0000000${n}-0000-4000-8000-000000000000.${ext}`;

beforeEach(async () => {
  files.clear();
  links.clear();
  reads.length = 0;
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
});

describe('picture store', () => {
  test('an SVG is imported unchanged under a new name; a bitmap extension is refused', async () => {
    files.set('/in/Ornament.SVG', drawing);
    const name = await store.importPicture('p', folder, '/in/Ornament.SVG');
    expect(name).toMatch(/^[0-9a-f-]{36}\.svg$/);
    expect(files.get(`${folder}/images/${name}`)).toEqual(drawing);
    expect((await repo.getImage('p', name))?.mime).toBe('image/svg+xml');
    await expect(store.importPicture('p', folder, '/in/scan.bmp')).rejects.toThrow('Unsupported image type: .bmp');
  });

  test('an SVG that declares a DOCTYPE or entities is refused with the reason, and one that came with a folder is not shown', async () => {
    const laughs = `<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><svg xmlns="http://www.w3.org/2000/svg"><text>&b;</text></svg>`;
    const codes = [...laughs].map((c) => c.charCodeAt(0));
    // Wide encodings without a byte-order mark, which the web view's parser still recognises.
    const wide = {
      '/in/le16.svg': codes.flatMap((c) => [c, 0]),
      '/in/be16.svg': codes.flatMap((c) => [0, c]),
      '/in/le32.svg': codes.flatMap((c) => [c, 0, 0, 0]),
      '/in/be32.svg': codes.flatMap((c) => [0, 0, 0, c]),
    };
    files.set('/in/laughs.svg', new TextEncoder().encode(laughs));
    await expect(store.importPicture('p', folder, '/in/laughs.svg')).rejects.toThrow(SVG_DECLARATIONS);
    for (const [path, content] of Object.entries(wide)) {
      files.set(path, new Uint8Array(content));
      await expect(store.importPicture('p', folder, path)).rejects.toThrow(/That SVG is written in UTF-(16|32)/);
    }
    expect([...files.keys()].filter((k) => k.startsWith(`${folder}/images/`))).toEqual([]);
    expect(await repo.listImageNames('p')).toEqual([]);

    files.set(`${folder}/images/${named(1, 'svg')}`, new TextEncoder().encode(laughs));
    files.set(`${folder}/images/${named(2, 'svg')}`, new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0L1 1"/></svg>'));
    expect(await store.pictureUrl('p', folder, named(1, 'svg'))).toBeUndefined();
    for (const [n, content] of Object.values(wide).entries()) {
      files.set(`${folder}/images/${named(n + 3, 'svg')}`, new Uint8Array(content));
      expect(await store.pictureUrl('p', folder, named(n + 3, 'svg'))).toBeUndefined();
    }
    expect(await store.pictureUrl('p', folder, named(2, 'svg'))).toMatch(/^blob:/);
  });

  test('the page is handed only drawings written again, whether inserted, received with a folder or already stored', async () => {
    // The web view reads the encoding a first processing instruction names; in ISO-2022-JP, ESC ( B hides <!DOCTYPE.
    const hidden = new TextEncoder().encode(
      '<?xml-stylesheet encoding="ISO-2022-JP"?><!\x1b(BDOCTYPE svg [<!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;">]><svg xmlns="http://www.w3.org/2000/svg"><text>&b;</text></svg>',
    );
    const lively = new TextEncoder().encode('<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><path d="M0 0L1 1"/></svg>');
    const shown = '<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0L1 1"/></svg>';
    // Another project than the other tests', whose display addresses live as long as the page.
    const handed: Blob[] = [];
    const address = vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => (handed.push(blob as Blob), `blob:${handed.length}`));

    files.set('/in/hidden.svg', hidden);
    await expect(store.importPicture('q', folder, '/in/hidden.svg')).rejects.toThrow(/^That SVG cannot be read as a plain drawing: it holds a control character XML does not allow \(U\+001B, line 1\)/);
    files.set('/in/lively.svg', lively);
    const inserted = await store.importPicture('q', folder, '/in/lively.svg');
    // Received with a folder, or stored in the database by an earlier version.
    files.set(`${folder}/images/${named(1, 'svg')}`, hidden);
    files.set(`${folder}/images/${named(2, 'svg')}`, lively);
    await repo.putImage('q', named(3, 'svg'), hidden, 'image/svg+xml');
    await repo.putImage('q', named(4, 'svg'), lively, 'image/svg+xml');
    // Markup under a bitmap's name is not shown either.
    await repo.putImage('q', named(5), hidden, 'image/png');

    expect(await store.pictureUrl('q', folder, inserted)).toBe('blob:1');
    for (const n of [1, 3]) expect(await store.pictureUrl('q', folder, named(n, 'svg'))).toBeUndefined();
    expect(await store.pictureUrl('q', folder, named(5))).toBeUndefined();
    for (const n of [2, 4]) expect(await store.pictureUrl('q', folder, named(n, 'svg'))).toMatch(/^blob:/);
    expect(handed.map((b) => b.type)).toEqual(['image/svg+xml', 'image/svg+xml', 'image/svg+xml']);
    expect(await Promise.all(handed.map((b) => b.text()))).toEqual([shown, shown, shown]);
    // The stored copies stay as they came: the typesetter reads its own files.
    expect((await repo.getImage('q', inserted))?.bytes).toEqual(lively);
    address.mockRestore();
  });

  test('bytes come from the database copy first, then from the folder, which is mirrored', async () => {
    files.set(`${folder}/images/${named(1)}`, bytes(1));
    expect(await store.pictureBytes('p', folder, named(1))).toEqual(bytes(1));
    files.delete(`${folder}/images/${named(1)}`);
    expect(await store.pictureBytes('p', folder, named(1))).toEqual(bytes(1));
    expect(await store.pictureBytes('p', null, named(2))).toBeUndefined();
  });

  test('a name that is not a generated one never reaches the folder', async () => {
    files.set('/books/secret.png', bytes(9));
    expect(await store.pictureBytes('p', folder, '../../secret.png')).toBeUndefined();
    await store.removePicture('p', folder, '../../secret.png');
    expect(files.has('/books/secret.png')).toBe(true);
    expect(reads).toEqual([]);
  });

  test('removing deletes the database copy and the file', async () => {
    await repo.putImage('p', named(3), bytes(3), 'image/png');
    files.set(`${folder}/images/${named(3)}`, bytes(3));
    await store.removePicture('p', folder, named(3));
    expect(await repo.getImage('p', named(3))).toBeUndefined();
    expect(files.has(`${folder}/images/${named(3)}`)).toBe(false);
  });

  test('reconciling mirrors hand-added files and restores lost ones, never deleting either side', async () => {
    files.set(`${folder}/images/map.png`, bytes(1));
    files.set(`${folder}/images/notes.txt`, bytes(2));
    await repo.putImage('p', named(4), bytes(4), 'image/png');
    await repo.putImage('p', named(5, 'jpg'), bytes(5), 'image/jpeg');
    expect(await store.reconcilePictures('p', folder, new Set([named(4)]))).toEqual({ mirrored: 1, restored: 1 });
    expect(files.get(`${folder}/images/${named(4)}`)).toEqual(bytes(4));
    expect(files.has(`${folder}/images/${named(5, 'jpg')}`)).toBe(false);
    expect((await repo.getImage('p', 'map.png'))?.mime).toBe('image/png');
    expect(await repo.listImageNames('p')).not.toContain('notes.txt');
    // Without a keep set every stored picture goes back.
    expect(await store.reconcilePictures('p', folder)).toEqual({ mirrored: 0, restored: 1 });
    expect(files.get(`${folder}/images/${named(5, 'jpg')}`)).toEqual(bytes(5));
  });

  test('reconciling clears what an interrupted picture write left, and nothing else', async () => {
    const left = `${folder}/images/.${named(1)}.tmp-00112233445566ff`;
    const kept = [`${folder}/images/.holiday.jpg.tmp-0123456789abcdef`, `${folder}/images/.${named(2)}.tmp-zz`, `${folder}/images/${named(3)}`];
    for (const p of [left, ...kept]) files.set(p, bytes(1));
    links.add(`${folder}/images/.${named(4)}.tmp-aaaaaaaaaaaaaaaa`);
    // A picture being written now keeps its temporary file while another reconciliation runs.
    const { desktop } = await import('../desktop');
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const writeFile = desktop.fs.writeFile;
    const temporary = `${folder}/images/.${named(5)}.tmp-0000000000000005`;
    const hold = vi.spyOn(desktop.fs, 'writeFile').mockImplementationOnce(async (p, b) => {
      files.set(temporary, b);
      await held;
      files.delete(temporary);
      return writeFile(p, b);
    });
    await repo.putImage('p', named(5), bytes(5), 'image/png');
    const restoring = store.reconcilePictures('p', folder);
    await vi.waitFor(() => expect(files.has(temporary)).toBe(true));
    await store.reconcilePictures('p', folder);
    expect(files.has(temporary)).toBe(true);
    release();
    await restoring;
    hold.mockRestore();
    expect(files.has(left)).toBe(false);
    for (const p of kept) expect(files.has(p), p).toBe(true);
    expect(links.has(`${folder}/images/.${named(4)}.tmp-aaaaaaaaaaaaaaaa`)).toBe(true);
    expect(files.get(`${folder}/images/${named(5)}`)).toEqual(bytes(5));
  });

  test('a failing folder stops reconciling with partial counts and a warning', async () => {
    files.set(`${folder}/images/${named(6)}`, bytes(6));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const readFile = vi.spyOn((await import('../desktop')).desktop.fs, 'readFile').mockRejectedValue(new Error('disk gone'));
    expect(await store.reconcilePictures('p', folder)).toEqual({ mirrored: 0, restored: 0 });
    expect(warn).toHaveBeenCalledWith('Could not reconcile the images folder:', expect.any(Error));
    readFile.mockRestore();
    warn.mockRestore();
  });

  test('links in a received folder are never read or written through: a linked picture, or a linked images folder', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    files.set(`${folder}/images/${named(7)}`, bytes(7));
    links.add(`${folder}/images/${named(8)}`);
    expect(await store.reconcilePictures('p', folder)).toEqual({ mirrored: 1, restored: 0 });
    expect(await repo.listImageNames('p')).toEqual([named(7)]);
    expect(await store.pictureBytes('p', folder, named(8))).toBeUndefined();
    // A stored picture whose name is a link in the folder is neither there nor missing: never put back
    // through the link, never removed with it.
    await repo.putImage('p', named(8), bytes(8), 'image/png');
    expect(await store.reconcilePictures('p', folder)).toEqual({ mirrored: 0, restored: 0 });
    expect(await store.reconcilePictures('p', folder, new Set([named(8)]))).toEqual({ mirrored: 0, restored: 0 });
    const removed: string[] = [];
    const remove = vi.spyOn((await import('../desktop')).desktop.fs, 'remove').mockImplementation(async (p) => void removed.push(p));
    await store.removePicture('p', folder, named(8));
    expect(removed).toEqual([]);
    remove.mockRestore();
    expect(warn).not.toHaveBeenCalledWith('Could not reconcile the images folder:', expect.anything());

    files.clear();
    links.clear();
    reads.length = 0;
    links.add(`${folder}/images`);
    await repo.putImage('p', named(9), bytes(9), 'image/png');
    expect(await store.reconcilePictures('p', folder)).toEqual({ mirrored: 0, restored: 0 });
    expect(await store.pictureBytes('p', folder, named(10))).toBeUndefined();
    const name = await store.importPicture('p', folder, '/in/x.svg').catch(() => 'none');
    expect(name).toBe('none');  // the source is missing: nothing is written anywhere
    files.set('/in/x.svg', drawing);
    const imported = await store.importPicture('p', folder, '/in/x.svg');
    expect((await repo.getImage('p', imported))?.bytes).toEqual(drawing);
    await store.removePicture('p', folder, named(9));
    expect([...files.keys()].filter((k) => k.startsWith(`${folder}/`))).toEqual([]);
    expect(reads.filter((r) => r.startsWith(folder))).toEqual([]);
    warn.mockRestore();
  });

  test('downscaling leaves SVG alone', async () => {
    const svg = bytes(60, 115);
    expect(await store.downscalePicture(svg, 'image/svg+xml', 10)).toBe(svg);
  });
});
