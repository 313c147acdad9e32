import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import Dexie from 'dexie';
import { closeDatabase, database, DATABASE_NAME, NovelDatabase } from './database';
import * as repo from './repository';
import * as searchRepo from '../search/repository';
import * as bibleRows from '../bible/rows';
import * as matterRepo from '../matter/repository';
import * as timelineRepo from '../timeline/repository';
import * as notesRepo from '../notes/repository';
import * as picturesRepo from '../pictures/repository';
import { contentText, writeDocument } from './text';
import { countWords } from './words';

const words = (text: string) =>
  writeDocument({ type: 'doc', content: text.split('\n').map((t) => ({ type: 'paragraph', content: [{ type: 'text', text: t }] })) });

beforeEach(async () => {
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
});
afterEach(() => closeDatabase());

async function newBook() {
  const project = await repo.createProject('Book');
  const tree = (await repo.loadManuscript(project.id))!;
  const part = tree.parts[0];
  const chapter = part.chapters[0];
  return { project, part, chapter, scene: chapter.scenes[0] };
}

describe('database', () => {
  it('upgrades a version 1 database to version 7 keeping its rows', async () => {
    const old = new NovelDatabase(DATABASE_NAME, 1);
    await old.projects.add({ id: 'p', title: 'Old', author: '', targetWords: 1, createdAt: 1, updatedAt: 1 });
    await old.scenes.add({ id: 's', projectId: 'p', chapterId: 'c', title: 'S', synopsis: '', content: 'legacy', status: 'todo', pov: '', wordCount: 1, order: 0, updatedAt: 1 });
    expect(old.verno).toBe(1);
    old.close();

    const db = database();
    await db.open();
    expect(db.verno).toBe(7);
    expect(db.tables.map((t) => t.name).sort()).toEqual(
      ['chapters', 'entities', 'events', 'images', 'matter', 'notes', 'parts', 'projects', 'scenes', 'snapshots'],
    );
    expect((await db.projects.get('p'))?.title).toBe('Old');
    expect((await db.scenes.get('s'))?.content).toBe('legacy');
  });
});

describe('projects', () => {
  it('creates one part, chapter and scene, and deletes every row of the project', async () => {
    const { project, part, chapter, scene } = await newBook();
    expect([part.title, chapter.title, scene.title]).toEqual(['Part one', 'Chapter one', 'Opening']);
    expect([part.order, chapter.order, scene.order, chapter.numbered]).toEqual([0, 0, 0, true]);
    expect(scene.updatedAt).toBe(project.createdAt);

    await bibleRows.createEntity(project.id, 'character');
    await matterRepo.createMatter(project.id, 'front', 'Dedication');
    await notesRepo.createNote(project.id);
    await timelineRepo.createEvent(project.id);
    await picturesRepo.putImage(project.id, 'a.png', new Uint8Array([1]), 'image/png');
    const other = await repo.createProject('Other');
    await repo.deleteProject(project.id);
    const db = database();
    for (const table of db.tables) {
      const rows = (await table.toArray()) as { projectId?: string; id?: string }[];
      expect(rows.filter((r) => r.projectId === project.id || r.id === project.id)).toEqual([]);
    }
    expect((await repo.findProject(project.id))?.id).toBe(other.id);
  });
});

describe('ordering', () => {
  it('clamps the index and renumbers both chapters', async () => {
    const { project, chapter, scene } = await newBook();
    for (const t of ['b', 'c', 'd']) await repo.createScene(project.id, chapter.id, t);
    await repo.reorderScene(scene.id, chapter.id, 99);
    expect((await repo.getScene(scene.id))?.order).toBe(3);
    await repo.reorderScene(scene.id, chapter.id, -5);
    expect((await repo.getScene(scene.id))?.order).toBe(0);

    const other = await repo.createChapter(project.id, chapter.partId);
    const lone = await repo.createScene(project.id, other);
    await repo.reorderScene(lone, chapter.id, 2);
    const tree = (await repo.loadManuscript(project.id))!;
    expect(tree.parts[0].chapters[1].scenes).toEqual([]);
    expect(tree.parts[0].chapters[0].scenes.map((s) => [s.title, s.order])).toEqual([
      ['Opening', 0], ['b', 1], ['New scene', 2], ['c', 3], ['d', 4],
    ]);
  });

  it('moves matter between positions without renumbering the one left', async () => {
    const { project } = await newBook();
    const f = [await matterRepo.createMatter(project.id, 'front', 'A'), await matterRepo.createMatter(project.id, 'front', 'B'), await matterRepo.createMatter(project.id, 'front', 'C')];
    const back = await matterRepo.createMatter(project.id, 'back', 'Afterword');
    await matterRepo.reorderMatter(f[0], 'back', 0);
    const rows = await matterRepo.listMatter(project.id);
    const order = (id: string) => rows.find((r) => r.id === id)!.order;
    expect([order(f[1]), order(f[2])]).toEqual([1, 2]);
    expect([order(f[0]), order(back)]).toEqual([0, 1]);
  });

  it('puts an event after a missing id first', async () => {
    const { project } = await newBook();
    await timelineRepo.createEvent(project.id, { title: 'one' });
    await timelineRepo.createEvent(project.id, { title: 'two' }, 'nobody');
    expect((await timelineRepo.listEvents(project.id)).map((e) => e.title)).toEqual(['two', 'one']);
  });
});

describe('split and merge', () => {
  it('keeps every word and carries status and point of view', async () => {
    const { project, chapter, scene } = await newBook();
    const text = 'It was a dark and stormy night\nThe rain fell in torrents';
    await repo.updateScene(scene.id, { content: words(text), wordCount: countWords(text), status: 'drafting', pov: 'Mara' });
    await repo.createScene(project.id, chapter.id, 'After');

    const second = repo.splitSceneRow(scene.id, { content: words('It was a dark and stormy night'), wordCount: 7 }, {
      title: 'Second', content: words('The rain fell in torrents'), wordCount: 5,
    });
    const newId = (await second)!;
    let scenes = (await repo.loadManuscript(project.id))!.parts[0].chapters[0].scenes;
    expect(scenes.map((s) => [s.title, s.order])).toEqual([['Opening', 0], ['Second', 1], ['After', 2]]);
    expect([scenes[1].status, scenes[1].pov]).toEqual(['drafting', 'Mara']);

    expect(await repo.mergeSceneRow(newId)).toBe(scene.id);
    scenes = (await repo.loadManuscript(project.id))!.parts[0].chapters[0].scenes;
    expect(scenes.map((s) => [s.title, s.order])).toEqual([['Opening', 0], ['After', 1]]);
    expect(contentText(scenes[0].content)).toBe(text + '\n');
    expect(scenes[0].wordCount).toBe(12);
    expect(await repo.mergeSceneRow(scene.id)).toBeUndefined();
    expect(await repo.splitSceneRow('missing', {}, { title: '', content: '', wordCount: 0 })).toBeUndefined();
  });
});

describe('cascades and captures', () => {
  it('removes relationships pointing at a deleted entity but leaves events alone', async () => {
    const { project } = await newBook();
    const a = await bibleRows.createEntity(project.id, 'character');
    const b = await bibleRows.createEntity(project.id, 'character');
    await bibleRows.updateEntity(b, { relationships: [{ id: 'r', targetId: a, label: 'friend', inverseLabel: 'friend', note: '' }] });
    const ev = await timelineRepo.createEvent(project.id, { entityIds: [a] });
    await bibleRows.deleteEntity(a);
    expect((await bibleRows.getEntity(b))?.relationships).toEqual([]);
    expect((await timelineRepo.getEvent(ev))?.entityIds).toEqual([a]);
    expect((await bibleRows.getEntity(b))?.name).toBe('New character 2');
  });

  it('restores a deleted chapter with its scenes', async () => {
    const { project, chapter } = await newBook();
    await repo.createScene(project.id, chapter.id, 'Two');
    const capture = (await repo.captureChapter(chapter.id))!;
    await repo.deleteChapter(chapter.id);
    expect((await repo.loadManuscript(project.id))!.parts[0].chapters).toEqual([]);
    await repo.restoreChapter(capture);
    expect((await repo.loadManuscript(project.id))!.parts[0].chapters[0].scenes.map((s) => s.title)).toEqual(['Opening', 'Two']);
  });

  it('replaces through prose, titles and synopses and restores the scope', async () => {
    const { project, scene, chapter } = await newBook();
    await repo.updateScene(scene.id, { content: words('the cat sat\nthe cat ran'), title: 'A cat', synopsis: 'cat cat' });
    await repo.updateChapter(chapter.id, { title: 'Cat chapter' });
    const before = await searchRepo.captureReplaceScope(project.id);
    const pattern = /cat/gi;
    const { places, occurrences, changed } = await searchRepo.replaceInRows(project.id, pattern, 'dog', { prose: true, titles: true, synopses: true });
    expect({ places, occurrences }).toEqual({ places: 2, occurrences: 6 });
    // Only the rows that changed are kept for undo, as they were.
    expect(changed.scenes.map((s) => s.title)).toEqual(['A cat']);
    expect(changed.chapters).toEqual([{ id: chapter.id, title: 'Cat chapter' }]);
    expect(changed.matter).toEqual([]);
    expect(contentText((await repo.getScene(scene.id))!.content)).toBe('the dog sat\nthe dog ran\n');
    expect(await searchRepo.replaceMatchInRow(scene.id, /dog/gi, 'fox', 1)).toBe(true);
    expect(contentText((await repo.getScene(scene.id))!.content)).toBe('the dog sat\nthe fox ran\n');
    await searchRepo.restoreReplaceScope(before);
    expect((await repo.getScene(scene.id))!.title).toBe('A cat');
  });
});
