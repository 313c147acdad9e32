import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import Dexie from 'dexie';
import { closeDatabase, database, DATABASE_NAME } from '../db/database';
import * as repo from '../db/repository';
import * as bibleRows from '../bible/rows';
import * as notesRepo from '../notes/repository';
import * as picturesRepo from '../pictures/repository';
import { TOO_DEEP, buildProjectFile, fileAge, projectFileText, readProjectFile, readProjectFileOffPage, replaceProjectRows } from './projectFile';
import { compileBook, compileSettingsFor } from '../compile';
import { defaultBookContent, normaliseBookContent } from '../compile/settings';
import { normalisePrintStyle } from '../print/style';
import * as matterRepo from '../matter/repository';
import { isWellFormed } from '../text/wellFormed';
import { openProjectQuestionInSettings } from './confirmOpen';

beforeEach(async () => {
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
});
afterEach(() => closeDatabase());

const project = { id: 'p1', title: 'Salt', author: 'Ann', targetWords: 1000, createdAt: 1, updatedAt: 2 };
const part = { id: 'pa', projectId: 'p1', title: 'One', order: 0, targetWords: 0 };
const chapter = { id: 'ch', projectId: 'p1', partId: 'pa', title: 'Ch', order: 0, targetWords: 0, numbered: true };
const scene = {
  id: 'sc',
  projectId: 'p1',
  chapterId: 'ch',
  title: 'Sc',
  synopsis: '',
  content: '{"type":"doc","content":[]}',
  status: 'todo',
  pov: '',
  wordCount: 0,
  order: 0,
  updatedAt: 3,
};
const fileOf = (extra: Record<string, unknown> = {}) =>
  JSON.stringify({ format: 'novel-app-backup', version: 5, exportedAt: '2025-03-04T10:15:30.123Z', project, parts: [part], chapters: [chapter], scenes: [scene], ...extra });

const nested = (levels: number) => `${'['.repeat(levels)}${']'.repeat(levels)}`;

describe('reading a project file', () => {
  it.each([
    ['not JSON', '{"format": ', 'That file is not valid JSON.'],
    ['an empty file', '', 'That file is not valid JSON.'],
    ['an array', '[]', 'That file was not exported from this app.'],
    ['null', 'null', 'That file was not exported from this app.'],
    ['another format', fileOf({ format: 'novel-app' }), 'That file was not exported from this app.'],
    ['version 6', fileOf({ version: 6 }), 'Unsupported backup version: 6'],
    ['the version as text', fileOf({ version: '5' }), 'Unsupported backup version: 5'],
    ['version 0', fileOf({ version: 0 }), 'Unsupported backup version: 0'],
    ['no version', fileOf({ version: undefined }), 'Unsupported backup version: undefined'],
    ['no project', fileOf({ project: undefined }), 'That backup file is missing data.'],
    ['a project without an id', fileOf({ project: { title: 'x' } }), 'That backup file is missing data.'],
    ['parts that are not a list', fileOf({ parts: {} }), 'That backup file is missing data.'],
    ['no chapters', fileOf({ chapters: undefined }), 'That backup file is missing data.'],
    ['no scenes', fileOf({ scenes: null }), 'That backup file is missing data.'],
    ['kept copies that are not a list', fileOf({ snapshots: 'many' }), 'That backup file is missing data.'],
    ['a file nested 100,000 levels', nested(100000), TOO_DEEP],
    ['a row nested 100,000 levels', fileOf({ notes: 'deep' }).replace('"deep"', `[{"id":"n","deep":${nested(100000)}}]`), TOO_DEEP],
    ['deep nesting beside a lone surrogate escape', `{"title":"\\ud800","deep":${nested(100000)}}`, TOO_DEEP],
  ])('refuses %s', (_case, text, message) => {
    expect(() => readProjectFile(text)).toThrow(message);
  });

  it.each([1, 2, 3, 4, 5])('reads version %i with the same rules; missing lists are empty', (version) => {
    const file = readProjectFile(fileOf({ version, entities: undefined, matter: 'x', events: null, snapshots: null }));
    expect(file.version).toBe(version);
    expect(file.project.title).toBe('Salt');
    expect(file.scenes.map((s) => s.id)).toEqual(['sc']);
    expect([file.entities, file.matter, file.events, file.notes, file.snapshots]).toEqual([[], [], [], [], []]);
  });

  it('makes every text well formed, also inside stored content, and keeps whole pairs', () => {
    const content = JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a\ud800b \u{1F600}' }] }] });
    const text = fileOf({ project: { ...project, title: 'Salt\udc00' }, scenes: [{ ...scene, content }] });
    const file = readProjectFile(text);
    expect(file.project.title).toBe('Salt\ufffd');
    expect(JSON.parse(file.scenes[0].content).content[0].content[0].text).toBe('a\ufffdb \u{1F600}');
  });

  it('opens a folder whose file holds lone surrogates as escapes, and its print document is well formed', async () => {
    const content = '{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Lone \\ud800 and \\udc00 halves."}]}]}';
    const text = fileOf({ project: { ...project, title: 'Salt' }, chapters: [{ ...chapter, title: 'Ch \ud800' }], scenes: [{ ...scene, status: 'done', content }] })
      .replace('"Ch \\ud800"', '"Ch \\ud800\\udbff"');
    expect(text).toMatch(/\\ud800/);
    await replaceProjectRows(await readProjectFileOffPage(text));
    const tree = await repo.loadManuscript('p1');
    const document = compileBook(tree!, compileSettingsFor(defaultBookContent(), 'print'), []);
    const sent = JSON.stringify(document);
    expect(sent).toContain('Lone \ufffd and \ufffd halves.');
    expect(sent).not.toMatch(/\\u[dD][89a-fA-F]/);
    expect(isWellFormed(sent)).toBe(true);
  });

  it("takes every row as the file's project's own and keeps fields it does not know", () => {
    const file = readProjectFile(fileOf({ scenes: [{ ...scene, projectId: 'elsewhere', mood: 'grey' }], notes: [{ id: 'n', title: 'N' }] }));
    expect(file.scenes[0]).toMatchObject({ projectId: 'p1', mood: 'grey' });
    expect(file.notes[0]).toMatchObject({ id: 'n', projectId: 'p1', content: '' });
  });
});

describe('building and loading a project file', () => {
  async function storedBook() {
    const p = await repo.createProject('Book', 'Ann', 5000);
    await repo.updateProject(p.id, { printStyle: { trim: '5x8' }, coverImage: 'c.png' });
    await bibleRows.createEntity(p.id, 'character', 'Mara');
    await notesRepo.createNote(p.id);
    await picturesRepo.putImage(p.id, 'c.png', new Uint8Array([1, 2]), 'image/png');
    return p;
  }

  it('writes version 5 with its keys in order, every row as stored, and no pictures', async () => {
    const p = await storedBook();
    const before = Date.now();
    const file = await buildProjectFile(p.id);
    expect(Object.keys(file)).toEqual(['format', 'version', 'exportedAt', 'project', 'parts', 'chapters', 'scenes', 'entities', 'matter', 'events', 'notes', 'snapshots']);
    expect(file.format).toBe('novel-app-backup');
    expect(file.version).toBe(5);
    expect(file.exportedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(Date.parse(file.exportedAt)).toBeGreaterThanOrEqual(before - 1);
    expect(file.project).toEqual(await database().projects.get(p.id));
    expect(file.scenes).toEqual(await database().scenes.where('projectId').equals(p.id).toArray());
    expect(file.entities.map((e) => e.name)).toEqual(['Mara']);
    const text = projectFileText(file);
    expect(text).toContain('\n  "format": "novel-app-backup",\n  "version": 5,');
    expect(text.endsWith('}')).toBe(true);
    expect(text).not.toContain('"bytes"');
    await expect(buildProjectFile('nobody')).rejects.toThrow('Project not found');
  });

  it('replaces the project rows from a file and keeps its stored pictures', async () => {
    const p = await storedBook();
    const file = readProjectFile(projectFileText(await buildProjectFile(p.id)));
    await repo.createScene(p.id, file.chapters[0].id, 'Added later');
    await repo.updateProject(p.id, { title: 'Renamed' });
    expect(await replaceProjectRows(file)).toBe(p.id);
    const tree = (await repo.loadManuscript(p.id))!;
    expect(tree.title).toBe('Book');
    expect(tree.parts[0].chapters[0].scenes.map((s) => s.title)).toEqual(['Opening']);
    expect((await picturesRepo.getImage(p.id, 'c.png'))?.bytes).toEqual(new Uint8Array([1, 2]));
  });

  it('a project saved and read back compiles to the same print document and print style', async () => {
    const p = await repo.createProject('Big', 'Ann');
    const first = (await repo.loadManuscript(p.id))!.parts[0].id;
    const words = (n: number, seed: number) => Array.from({ length: n }, (_, i) => ['salt', 'road', 'Mara', 'wept,', 'and', 'the', 'sea'][(i + seed) % 7]).join(' ');
    const text = (t: string, marks?: { type: string }[]) => ({ type: 'text', text: t, ...(marks ? { marks } : {}) });
    const content = (seed: number) =>
      JSON.stringify({
        type: 'doc',
        content: [
          ...Array.from({ length: 8 }, (_, i) => ({ type: 'paragraph', content: [text(words(60, seed + i)), text(' aside', [{ type: 'italic' }])] })),
          { type: 'verse', content: [{ type: 'paragraph', content: [text(words(6, seed))] }] },
        ],
      });
    const chapters = Array.from({ length: 12 }, (_, c) => ({ title: `Chapter ${c + 1}`, scenes: Array.from({ length: 3 }, (_, s) => ({ title: `S${s}`, content: content(c * 3 + s), wordCount: 490 })) }));
    await repo.writeBookRows(p.id, first, { parts: [{ title: 'One', chapters }], matter: [{ title: 'Dedication', content: content(99) }] });
    await repo.updateProject(p.id, { printStyle: { page: { trimId: '5x8' } } as never });
    const printed = async () => {
      const project = (await repo.findProject(p.id))!;
      const style = normalisePrintStyle(project.printStyle, project.bookStyle);
      const book = compileBook((await repo.loadManuscript(p.id))!, compileSettingsFor(normaliseBookContent(project.bookContent), 'print'), await matterRepo.listMatter(p.id));
      return JSON.stringify({ style, book });
    };
    const before = await printed();
    expect(before).toMatch(/Chapter 12.*Mara wept/);
    await replaceProjectRows(await readProjectFileOffPage(projectFileText(await buildProjectFile(p.id))));
    expect(await printed()).toBe(before);
  });

  it('changes nothing when a row of the file belongs to another project', async () => {
    const mine = await storedBook();
    const other = await repo.createProject('Other');
    const otherScene = (await database().scenes.where('projectId').equals(other.id).first())!;
    const file = readProjectFile(projectFileText(await buildProjectFile(mine.id)));
    await repo.updateProject(mine.id, { title: 'Kept' });
    const clash = { ...file, scenes: [...file.scenes, { ...otherScene, projectId: mine.id }] };
    await expect(replaceProjectRows(clash)).rejects.toThrow('That file shares rows with another project in the app, so nothing was changed.');
    expect((await repo.findProject(mine.id))?.title).toBe('Kept');
    expect(await database().scenes.where('projectId').equals(mine.id).count()).toBe(1);
    expect((await database().scenes.get(otherScene.id))?.projectId).toBe(other.id);
  });

  it('tells how much older a file is than the stored copy', async () => {
    expect(await fileAge(readProjectFile(fileOf()))).toEqual({ exists: false, age: 0 });
    await database().projects.add({ ...project, updatedAt: Date.parse('2025-03-04T10:15:30.123Z') + 600000 });
    expect(await fileAge(readProjectFile(fileOf()))).toEqual({ exists: true, age: 600000 });
  });
});

describe('the question of the Project file section', () => {
  it('counts only minutes in its warning', () => {
    expect(openProjectQuestionInSettings('Book', 5 * 3600000, true).body).toBe(
      '"Book" is already open. Loading this file will replace it.\n\nWarning: this file is about 300 minutes older than the copy in the app.',
    );
    expect(openProjectQuestionInSettings('Book', 120000, true).body).toBe('"Book" is already open. Loading this file will replace it.');
    expect(openProjectQuestionInSettings('Book', 0, false)).toEqual({ title: 'Open this project?', body: '"Book" will be added to your projects.' });
  });
});
