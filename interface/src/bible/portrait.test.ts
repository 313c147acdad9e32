import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it, vi } from 'vitest';

// The desktop program's file system in memory, and a file chooser that answers with the next path queued.
const files = new Map<string, Uint8Array>();
const chosen: string[] = [];
vi.mock('../desktop', async () => {
  const { joinPath } = await import('../desktop/types');
  const desktop = {
    isDesktop: true,
    fs: {
      exists: async (p: string) => files.has(p),
      readFile: async (p: string) => {
        const b = files.get(p);
        if (!b) throw new Error(`no such file: ${p}`);
        return b;
      },
      writeFile: async (p: string, b: Uint8Array) => void files.set(p, b),
      mkdir: async () => {},
      // The folder's own entries, as the host lists them: no links here.
      readDir: async (dir: string) => {
        const names = new Map<string, boolean>();
        for (const p of files.keys()) {
          if (!p.startsWith(`${dir}/`)) continue;
          const [name, ...rest] = p.slice(dir.length + 1).split('/');
          names.set(name!, names.get(name!) || rest.length > 0);
        }
        return [...names].map(([name, isDirectory]) => ({ name, isDirectory, isFile: !isDirectory, isSymlink: false }));
      },
      remove: async (p: string) => void files.delete(p),
    },
    dialog: { open: async () => chosen.shift() ?? null },
  };
  return { desktop, isDesktop: true, joinPath };
});

const bibleRows = await import('./rows');const picturesRepo = await import('../pictures/repository');

const { freshStore } = await import('../app/testing');
const { galleryImages, portraitName } = await import('./entries');

const { state, store } = freshStore();
const folder = '/books/Salt.novel';
const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0]);

beforeEach(() => {
  files.clear();
  chosen.length = 0;
});

/** An entry whose pictures were added one by one, so the first serves as its portrait. */
async function entryWithPictures(count: number) {
  await state().newProject('Book');
  store().setState({ filePath: folder });
  const id = (await state().addEntity('character'))!;
  for (let i = 0; i < count; i++) {
    files.set(`/in/p${i}.jpg`, jpeg);
    chosen.push(`/in/p${i}.jpg`);
    await state().addEntityImage(id);
  }
  const e = (await bibleRows.getEntity(id))!;
  const names = [portraitName(e)!, ...galleryImages(e).map((g) => g.name)];
  return { id, projectId: state().currentProjectId!, names };
}

/** Whether a picture still has its file in the folder or its database copy. */
const kept = async (projectId: string, name: string) => [files.has(`${folder}/images/${name}`), !!(await picturesRepo.getImage(projectId, name))];

describe('portrait pictures', () => {
  const cases: [string, (id: string) => Promise<void>][] = [
    ['replacing', async (id) => {
      files.set('/in/new.jpg', jpeg);
      chosen.push('/in/new.jpg');
      await state().setPortrait(id);
    }],
    ['removing', (id) => state().clearPortrait(id)],
  ];

  it.each(cases)('%s a portrait that was the first gallery picture removes its file and database copy', async (_, act) => {
    const { id, projectId, names } = await entryWithPictures(2);
    // The second picture made the first one the explicit portrait; store it as the list's first instead.
    await bibleRows.updateEntity(id, { portraitImage: undefined, images: names.map((name) => ({ name, caption: '' })) });
    await state().load();
    await act(id);
    expect(await kept(projectId, names[0])).toEqual([false, false]);
    expect(await kept(projectId, names[1])).toEqual([true, true]);
    const e = (await bibleRows.getEntity(id))!;
    expect(galleryImages(e).map((g) => g.name)).not.toContain(names[0]);
    expect(portraitName(e)).not.toBe(names[0]);
  });

  it('keeps a picture that something else still names', async () => {
    const { id, projectId, names } = await entryWithPictures(1);
    const other = (await state().addEntity('location'))!;
    await state().patchEntity(other, { images: [{ name: names[0], caption: '' }] });
    await state().clearPortrait(id);
    expect(portraitName((await bibleRows.getEntity(id))!)).toBeUndefined();
    expect(await kept(projectId, names[0])).toEqual([true, true]);
  });
});

describe('an entry created with its name', () => {
  it('is one undo step that undoes', async () => {
    await state().newProject('Book');
    const id = (await state().addEntity('faction', 'The Guild'))!;
    expect(state().entities.map((e) => [e.name, e.type])).toEqual([['The Guild', 'faction']]);
    expect(state().selectedEntityId).toBe(id);
    await state().undo();
    expect(state().notice).toBe('Undid new entry');
    expect(state().entities).toEqual([]);
  });
});
