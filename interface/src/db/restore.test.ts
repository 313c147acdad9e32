import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import Dexie from 'dexie';
import { closeDatabase, database, DATABASE_NAME, NovelDatabase } from './database';
import { listProjects, loadManuscript } from './repository';
import { listMatter } from '../matter/repository';
import { repairNotice, repairTree, restoreEntity, restoreProject, restoreScene } from './restore';
import type { ChapterRow, ManuscriptTree, SceneRow } from './types';

beforeEach(async () => {
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
});
afterEach(() => closeDatabase());

describe('restore gate', () => {
  it.each([
    ['missing fields take their defaults', { id: 's', projectId: 'p', chapterId: 'c' }, { title: '', content: '', status: 'todo', wordCount: 0, order: 0 }],
    ['absurd numbers are clamped', { id: 's', projectId: 'p', chapterId: 'c', wordCount: -4, order: Infinity, updatedAt: NaN }, { wordCount: 0, order: 0, updatedAt: 0 }],
    ['an unknown status becomes "todo" and blank fields go', { id: 's', projectId: 'p', chapterId: 'c', status: 'final', fields: { a: ' ', b: 'x', c: 3 } }, { status: 'todo', fields: { b: 'x' } }],
    ['unknown keys are kept', { id: 's', projectId: 'p', chapterId: 'c', colour: 'red' }, { colour: 'red' }],
  ])('scenes: %s', (_, row, expected) => {
    expect(restoreScene(row)).toMatchObject(expected);
  });

  it('drops rows it cannot place and repairs inner records', () => {
    // A scene without a chapter is kept for the tree's repair to place.
    expect(restoreScene({ id: 's', projectId: 'p' })).toMatchObject({ chapterId: '' });
    expect(restoreScene({ id: 's' })).toBeUndefined();
    expect(restoreScene('text')).toBeUndefined();
    expect(restoreProject({ title: 'no id' })).toBeUndefined();
    const project = restoreProject({ id: 'p', wordHistory: { baseline: 'x', days: { '2025-01-02': 10, nonsense: 3, '2025-01-03': 'y' } }, dictionary: ['Mara', 'mara', 4] });
    expect(project).toMatchObject({ title: 'Untitled', targetWords: 90000, wordHistory: { baseline: 0, days: { '2025-01-02': 10 } }, dictionary: ['mara'] });
    const entity = restoreEntity({ id: 'e', projectId: 'p', type: 'dragon', relationships: [{ id: 'r' }, { id: 'r2', targetId: 't' }], fields: 'no' });
    expect(entity).toMatchObject({ type: 'character', fields: [], relationships: [{ id: 'r2', targetId: 't', label: '' }] });
  });

  it('lets the oldest rows load as a usable tree', async () => {
    const old = new NovelDatabase(DATABASE_NAME, 3);
    await old.projects.add({ id: 'p', title: 'Old book', createdAt: 5 } as never);
    await old.parts.add({ id: 'pa', projectId: 'p', title: 'Part one', order: 0 } as never);
    await old.chapters.add({ id: 'c', projectId: 'p', partId: 'pa', title: 'One' } as never);
    await old.scenes.add({ id: 's', projectId: 'p', chapterId: 'c', title: 'S', content: 'plain text' } as never);
    await old.scenes.add({ id: 'broken', projectId: 'p' } as never);
    await old.matter.add({ id: 'm', projectId: 'p', title: 'Dedication', position: 'middle' } as never);
    old.close();
    await database().open();
    const [project] = await listProjects();
    expect(project).toMatchObject({ title: 'Old book', updatedAt: 5, author: '' });
    const tree = (await loadManuscript('p'))!;
    expect(tree.parts[0].chapters[0]).toMatchObject({ numbered: true, targetWords: 0 });
    expect(tree.parts[0].chapters[0].scenes.map((s) => [s.id, s.status, s.wordCount])).toEqual([['s', 'todo', 0]]);
    expect((await listMatter('p'))[0]).toMatchObject({ position: 'front', included: true });
  });
});

describe('rows whose parent is gone', () => {
  const sceneIds = (tree: ManuscriptTree) => tree.parts.flatMap((p) => p.chapters.flatMap((c) => c.scenes.map((s) => s.id))).sort();

  it('stay reachable in recovered chapters and parts, which are stored, and a notice says so', async () => {
    const db = database();
    await db.open();
    await db.projects.add({ id: 'p', title: 'Book', author: '', targetWords: 0, createdAt: 1, updatedAt: 1 });
    await db.parts.add({ id: 'pa', projectId: 'p', title: 'Part one', order: 0, targetWords: 0 });
    await db.chapters.bulkAdd([
      { id: 'c', projectId: 'p', partId: 'pa', title: 'One', order: 0, targetWords: 0, numbered: true },
      { id: 'c2', projectId: 'p', partId: 'deleted-part', title: 'Two', order: 1, targetWords: 0, numbered: true },
      // Another project's chapter, which one of this project's scenes names by mistake: never replaced.
      { id: 'theirs', projectId: 'q', partId: 'qa', title: 'Theirs', order: 0, targetWords: 0, numbered: true },
    ]);
    const scene = (id: string, chapterId?: string) =>
      ({ id, projectId: 'p', ...(chapterId === undefined ? {} : { chapterId }), title: id, content: 'words', order: 0 }) as never;
    await db.scenes.bulkAdd([scene('kept', 'c'), scene('a', 'gone'), scene('b', 'gone'), scene('no-chapter'),
      scene('in-lost-part', 'c2'), scene('wrong-project', 'theirs')]);

    const notices: string[] = [];
    const tree = (await loadManuscript('p', (n) => notices.push(n)))!;
    expect(sceneIds(tree)).toEqual(['a', 'b', 'in-lost-part', 'kept', 'no-chapter', 'wrong-project']);
    expect(notices).toEqual(['Recovered: 4 scenes whose chapter was missing are kept in “Recovered scenes”; 1 chapter whose part was missing is kept in “Recovered part”.']);
    // The missing chapter is made again under the id its scenes still name; the others get fresh ones.
    const recovered = tree.parts.flatMap((p) => p.chapters).filter((c) => c.title === 'Recovered scenes');
    expect(recovered.map((c) => c.scenes.map((s) => s.id).sort())).toEqual([['a', 'b'], ['no-chapter'], ['wrong-project']]);
    expect(recovered[0].id).toBe('gone');
    expect(tree.parts.map((p) => [p.id, p.title])).toEqual([['pa', 'Part one'], ['deleted-part', 'Recovered part']]);
    expect(await db.chapters.get('theirs')).toMatchObject({ projectId: 'q', title: 'Theirs' });

    // Stored: the next load finds nothing missing and shows the same tree.
    const again = (await loadManuscript('p', (n) => notices.push(n)))!;
    expect(notices).toHaveLength(1);
    expect(sceneIds(again)).toEqual(sceneIds(tree));
    expect(await db.scenes.get('wrong-project')).toMatchObject({ content: 'words' });
  });

  it('makes a part to hold them when the project has none, and says nothing when nothing is lost', () => {
    let n = 0;
    const lost = { id: 's', projectId: 'p', chapterId: 'gone', title: '', synopsis: '', content: '', status: 'todo', pov: '', wordCount: 0, order: 0, updatedAt: 0 } as SceneRow;
    const repair = repairTree('p', [], [], [lost], () => `new-${++n}`);
    expect(repair.parts).toMatchObject([{ id: 'new-1', title: 'Recovered part', order: 0 }]);
    expect(repair.chapters).toMatchObject([{ id: 'gone', partId: 'new-1', title: 'Recovered scenes', numbered: false }]);
    expect(repairNotice(repair)).toBe('Recovered: 1 scene whose chapter was missing is kept in “Recovered scenes”.');
    const whole = repairTree('p', repair.parts, repair.chapters as ChapterRow[], [lost], () => 'unused');
    expect(repairNotice(whole)).toBeNull();
  });
});
