import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import Dexie from 'dexie';

// The desktop program's file system, in memory, with a hook that can hold a write of project.json.
const files = new Map<string, string | Uint8Array>();
const dirs = new Set<string>();
// Symbolic links of a received folder, by path; nothing may read through one.
const links = new Set<string>();
const log: string[] = [];
let holdProjectJson: Promise<void> | null = null;
// Every change names its path and root here; `beforeChange` may act as another process would just then.
const changes: { path: string; root?: string }[] = [];
let beforeChange: ((path: string) => void) | null = null;
vi.mock('../desktop', async () => {
  const { joinPath } = await import('../desktop/types');
  const parent = (p: string) => p.slice(0, p.lastIndexOf('/'));
  const need = (p: string) => {
    if (!dirs.has(parent(p))) throw new Error(`${p}: No such file or directory`);
  };
  // As the desktop does: a change inside a project folder names that folder as its root, and no folder
  // below the root is passed through when it is a link.
  const change = (p: string, options?: { root?: string }) => {
    beforeChange?.(p);
    changes.push({ path: p, root: options?.root });
    const root = options?.root;
    if (root && [...links].some((l) => l.startsWith(root + '/') && p.startsWith(l + '/')))
      throw new Error(`${p}: a folder on the way inside ${root} is a symbolic link; nothing is written through one`);
  };
  const desktop = {
    isDesktop: true,
    fs: {
      exists: async (p: string) => files.has(p) || dirs.has(p),
      readTextFile: async (p: string) => String(files.get(p) ?? ''),
      readFile: async (p: string) => {
        if ([...links].some((l) => p === l || p.startsWith(l + '/'))) throw new Error(`read through the link ${p}`);
        const v = files.get(p);
        return typeof v === 'string' ? new TextEncoder().encode(v) : v!;
      },
      writeTextFile: async (p: string, text: string, options?: { root?: string }) => {
        change(p, options);
        need(p);
        log.push(`start ${p}`);
        if (p.endsWith('project.json') && holdProjectJson) await holdProjectJson;
        files.set(p, text);
        log.push(`end ${p}`);
      },
      writeFile: async (p: string, b: Uint8Array, options?: { root?: string }) => {
        change(p, options);
        if ([...links].some((l) => p.startsWith(l + '/'))) throw new Error(`wrote through the link ${p}`);
        need(p);
        files.set(p, b);
      },
      mkdir: async (p: string, options?: { root?: string }) => {
        change(p, options);
        for (let d = p; d !== ''; d = parent(d)) dirs.add(d);
      },
      readDir: async (p: string) => [
        ...[...dirs].filter((k) => parent(k) === p && !links.has(k)).map((k) => ({ name: k.slice(p.length + 1), isFile: false, isDirectory: true })),
        ...[...files.keys()].filter((k) => parent(k) === p).map((k) => ({ name: k.slice(p.length + 1), isFile: true, isDirectory: false })),
        ...[...links].filter((k) => parent(k) === p).map((k) => ({ name: k.slice(p.length + 1), isFile: false, isDirectory: false, isSymlink: true })),
      ],
      remove: async (p: string, options?: { root?: string }) => {
        change(p, options);
        files.delete(p);
      },
    },
    dialog: { save: vi.fn(), open: vi.fn() },
  };
  return { desktop, isDesktop: true, joinPath };
});

const { closeDatabase, DATABASE_NAME } = await import('../db/database');
const { getApp } = await import('../store');
// The program's store, with every action, as the window has it.
(await import('../app')).installApp();
const folder = await import('./folder');
const paths = await import('./paths');
const actions = await import('./actions');
const { database } = await import('../db/database');
const { buildProjectFile, projectFileText } = await import('./projectFile');

const dir = '/books/Salt.novel';

class MemoryStorage {
  private map = new Map<string, string>();
  getItem = (k: string) => this.map.get(k) ?? null;
  setItem = (k: string, v: string) => void this.map.set(k, String(v));
  removeItem = (k: string) => void this.map.delete(k);
  clear = () => this.map.clear();
}

beforeEach(async () => {
  files.clear();
  dirs.clear();
  links.clear();
  log.length = 0;
  holdProjectJson = null;
  changes.length = 0;
  beforeChange = null;
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
  vi.stubGlobal('localStorage', new MemoryStorage());
});

describe('names on disk', () => {
  it.each([
    ['A/B: C?', 'AB C'],
    ['  The   salt\troad  ', 'The salt road'],
    ['', 'Untitled'],
    ['/:*?"<>|\\  ', 'Untitled'],
  ])('%j proposes the folder %j', (title, name) => {
    expect(paths.projectFolderName(title)).toBe(name);
  });

  it.each([
    [['/books/', 'Salt.novel', '/images/'], '/books/Salt.novel/images'],
    [['C:\\Books\\', 'Salt.novel', 'project.json'], 'C:\\Books\\Salt.novel\\project.json'],
    [['/books', '', 'x'], '/books/x'],
    [['/', 'x'], '/x'],
  ])('joins %j as %s', (pieces, joined) => {
    expect(paths.joinPath(...pieces)).toBe(joined);
  });

  it('names a backup by the moment of the copy and reads the moment back', () => {
    const at = new Date(Date.UTC(2025, 2, 4, 10, 15, 30, 123));
    expect(paths.backupFileName(at)).toBe('project.json.2025-03-04T10-15-30-123Z.bak');
    expect(paths.backupTime('2025-03-04T10-15-30-123Z')).toBe(at.toLocaleString());
    expect(paths.backupTime('2025-03-04T10-15-30Z')).toBe(new Date(Date.UTC(2025, 2, 4, 10, 15, 30)).toLocaleString());
    for (const odd of ['old', '2025-03-04T10-15', '2025-13-44T99-99-99-000Z']) expect(paths.backupTime(odd)).toBe(odd);
  });
});

describe('the project folder', () => {
  it('writes no backup the first time, then keeps the newest 20, a stray old one counting with them', async () => {
    await folder.writeProjectFile(dir, 'v0');
    expect(dirs.has(`${dir}/images`)).toBe(true);
    expect(dirs.has(`${dir}/backups`)).toBe(false);
    files.set(`${dir}/backups/project.json.old.bak`, 'stray');
    // Left by a program that ended in the middle of a write.
    files.set(`${dir}/.project.json.tmp-0123456789abcdef`, 'v');
    for (let i = 1; i <= 20; i++) files.set(`${dir}/backups/project.json.2020-01-01T00-00-${String(i).padStart(2, '0')}-000Z.bak`, 'x');
    await folder.writeProjectFile(dir, 'v1');
    const backups = [...files.keys()].filter((k) => k.startsWith(`${dir}/backups/`));
    expect(backups).toHaveLength(20);
    // The smallest names go first; "old" sorts after the digits and stays.
    expect(backups).not.toContain(`${dir}/backups/project.json.2020-01-01T00-00-01-000Z.bak`);
    expect(backups).not.toContain(`${dir}/backups/project.json.2020-01-01T00-00-02-000Z.bak`);
    expect(backups).toContain(`${dir}/backups/project.json.old.bak`);
    expect(files.get(`${dir}/project.json`)).toBe('v1');
    expect(files.has(`${dir}/.project.json.tmp-0123456789abcdef`)).toBe(false);
    const list = await folder.listBackups(dir);
    expect(list[0].name).toBe('project.json.old.bak');
    expect(list[0].time).toBe('old');
    expect(new TextDecoder().decode(files.get(list[1].path) as Uint8Array)).toBe('v0');
  });

  it('a save sweeps every temporary file of ours in the folder and in backups, and nothing else', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    // The first save of a new folder has no backups yet: nothing to tidy there, and nothing said.
    await folder.writeProjectFile(dir, 'v0');
    expect(warn).not.toHaveBeenCalled();
    await folder.writeProjectFile(dir, 'v1');
    const ours = [`${dir}/.project.json.tmp-0123456789abcdef`, `${dir}/backups/.project.json.2020-01-01T00-00-01-000Z.bak.tmp-fedcba9876543210`];
    const others = [
      `${dir}/.notes.txt.tmp-0123456789abcdef`,
      `${dir}/backups/.project.json.x.bak.tmp-zz`,
      `${dir}/backups/.holiday.jpg.tmp-0123456789abcdef`,
      `${dir}/project.json.tmp-0123456789abcdef`,
    ];
    for (const p of [...ours, ...others]) files.set(p, 'x');
    links.add(`${dir}/.project.json.tmp-aaaaaaaaaaaaaaaa`);
    await folder.writeProjectFile(dir, 'v2');
    for (const p of ours) expect(files.has(p), p).toBe(false);
    for (const p of others) expect(files.has(p), p).toBe(true);
    expect(links.has(`${dir}/.project.json.tmp-aaaaaaaaaaaaaaaa`)).toBe(true);
    expect(warn).not.toHaveBeenCalledWith('Could not tidy the project folder:', expect.anything());
    warn.mockRestore();
  });

  it('links in a received folder are never followed: no backup through them, none listed, and the writer is told once', async () => {
    await getApp().newProject('Salt');
    dirs.add(dir);
    // A linked project file is refused, never replaced nor written through; a linked images folder gets
    // nothing made where it leads.
    links.add(`${dir}/project.json`);
    links.add(`${dir}/images`);
    await expect(folder.writeProjectFile(dir, 'v0')).rejects.toThrow(folder.LINKED_PROJECT_FILE_NOT_SAVED);
    expect(log).toEqual([]);
    expect(files.has(`${dir}/project.json`)).toBe(false);
    expect(dirs.has(`${dir}/backups`)).toBe(false);
    expect(dirs.has(`${dir}/images`)).toBe(false);
    expect(getApp().notice).toMatch(/links to places outside it/);
    getApp().setNotice(null);

    links.clear();
    files.set(`${dir}/project.json`, 'v1');
    links.add(`${dir}/backups`);
    files.set('/elsewhere/project.json.2000-01-01T00-00-00-000Z.bak', 'foreign');
    await folder.writeProjectFile(dir, 'v2');
    expect([...files.keys()].filter((k) => k.startsWith(`${dir}/backups/`))).toEqual([]);
    expect(files.get('/elsewhere/project.json.2000-01-01T00-00-00-000Z.bak')).toBe('foreign');
    expect(await folder.listBackups(dir)).toEqual([]);
    expect(getApp().notice ?? null).toBe(null);
  });

  it('every change a save makes in the folder names the folder, so the desktop reaches nothing below it through a link', async () => {
    await getApp().newProject('Salt');
    files.set(`${dir}/project.json`, 'v0');
    for (let i = 1; i <= 21; i++) files.set(`${dir}/backups/project.json.2020-01-01T00-00-${String(i).padStart(2, '0')}-000Z.bak`, 'x');
    files.set(`${dir}/.project.json.tmp-0123456789abcdef`, 'left');
    getApp().markDirty();
    expect(await folder.writeProjectFolder(dir)).toBe(true);
    // The folder, images, backups, a backup, the trimmed backups, the file and the leftover: each with its root.
    expect(changes.length).toBeGreaterThanOrEqual(7);
    expect(changes.filter((c) => c.root !== dir)).toEqual([]);
  });

  it('backups swapped for a link after the folder was looked at: the backup is refused, nothing lands outside', async () => {
    await getApp().newProject('Salt');
    files.set(`${dir}/project.json`, 'v0');
    dirs.add(`${dir}/backups`);
    // The listing saw a real folder; a sync client trades it for a link just before the backup is written.
    beforeChange = (p) => {
      if (p.startsWith(`${dir}/backups/`)) links.add(`${dir}/backups`);
    };
    getApp().markDirty();
    expect(await folder.writeProjectFolder(dir)).toBe(false);
    expect(getApp().notice).toMatch(/backups\/project\.json\..*\.bak: a folder on the way inside \/books\/Salt\.novel is a symbolic link; nothing is written through one$/);
    expect([...files.keys()].filter((k) => k.includes('.bak'))).toEqual([]);
    expect(files.get(`${dir}/project.json`)).toBe('v0');
    expect(getApp().dirty).toBe(true);
  });

  it('a save that starts while another writes the same folder waits for it, and only a clean write counts as saved', async () => {
    await getApp().newProject('Salt');
    getApp().markDirty();
    let release!: () => void;
    holdProjectJson = new Promise((r) => (release = r));
    const first = folder.writeProjectFolder(dir);
    await vi.waitFor(() => expect(log).toContain(`start ${dir}/project.json`));
    // A change comes in while the file is being written.
    await getApp().patchProject({ author: 'Ann' });
    const second = folder.writeProjectFolder(dir);
    await new Promise((r) => setTimeout(r, 20));
    release();
    holdProjectJson = null;
    expect(await first).toBe(true);
    expect(await second).toBe(true);
    expect(log.filter((l) => l.endsWith('project.json'))).toEqual([
      `start ${dir}/project.json`,
      `end ${dir}/project.json`,
      `start ${dir}/project.json`,
      `end ${dir}/project.json`,
    ]);
    expect(JSON.parse(String(files.get(`${dir}/project.json`))).project.author).toBe('Ann');
    expect(getApp().dirty).toBe(false);
    expect(folder.rememberedFolder(getApp().currentProjectId!)).toBe(dir);
  });

  it('stays unsaved after a change that lands during the write', async () => {
    await getApp().newProject('Salt');
    getApp().markDirty();
    let release!: () => void;
    holdProjectJson = new Promise((r) => (release = r));
    const write = folder.writeProjectFolder(dir);
    await vi.waitFor(() => expect(log).toContain(`start ${dir}/project.json`));
    await getApp().patchProject({ author: 'Ann' });
    release();
    expect(await write).toBe(true);
    expect(getApp().filePath).toBe(dir);
    expect(getApp().dirty).toBe(true);
  });

  it('an autosave of the old folder that waits behind a Save as does not take the project back to it', async () => {
    const old = '/books/Old.novel';
    await getApp().newProject('Salt');
    getApp().markSaved(old);
    getApp().markDirty();
    let release!: () => void;
    holdProjectJson = new Promise((r) => (release = r));
    const saveAs = folder.writeProjectFolder(dir);
    await vi.waitFor(() => expect(log).toContain(`start ${dir}/project.json`));
    const autosave = folder.writeProjectFolder(old, { onlyWhenUnsaved: true });
    release();
    expect(await saveAs).toBe(true);
    expect(await autosave).toBe(true);
    expect(files.has(`${old}/project.json`)).toBe(false);
    expect(getApp().filePath).toBe(dir);
    expect(folder.rememberedFolder(getApp().currentProjectId!)).toBe(dir);
  });

  it('a failed write says so, keeps the old file and leaves the project unsaved', async () => {
    await getApp().newProject('Salt');
    await folder.writeProjectFile(dir, 'old');
    getApp().markDirty();
    holdProjectJson = Promise.reject(new Error(`${dir}/project.json: No space left on device`));
    holdProjectJson.catch(() => {});
    expect(await folder.writeProjectFolder(dir)).toBe(false);
    expect(getApp().notice).toBe(`${dir}/project.json: No space left on device`);
    expect(getApp().dirty).toBe(true);
    expect(files.get(`${dir}/project.json`)).toBe('old');
  });

  it('a restored backup counts as unsaved before its rows replace the project, so a kill in between cannot show it saved', async () => {
    await getApp().newProject('Salt');
    const id = getApp().currentProjectId!;
    const backup = projectFileText(await buildProjectFile(id));
    await getApp().patchProject({ author: 'Ann' });
    expect(await folder.writeProjectFolder(dir)).toBe(true);
    expect(folder.hasUnsavedChanges(id)).toBe(false);
    files.set(`${dir}/backups/project.json.old.bak`, backup);
    const unsavedWhileReplacing: boolean[] = [];
    const watch = () => void unsavedWhileReplacing.push(folder.hasUnsavedChanges(id));
    database().projects.hook('creating', watch);
    await actions.restoreBackup({ name: 'project.json.old.bak', path: `${dir}/backups/project.json.old.bak`, time: 'old' }, async () => true);
    database().projects.hook('creating').unsubscribe(watch);
    expect(unsavedWhileReplacing).toEqual([true]);
    expect((await database().projects.get(id))?.author).toBe('');
    expect(getApp().dirty).toBe(true);
  });
});

