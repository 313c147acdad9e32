import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import Dexie from 'dexie';
import { closeDatabase, database, DATABASE_NAME, NovelDatabase } from './database';
import { listMatter, listProjects, loadManuscript } from './repository';
import { restoreEntity, restoreProject, restoreScene } from './restore';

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
    expect(restoreScene({ id: 's', projectId: 'p' })).toBeUndefined();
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
