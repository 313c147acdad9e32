// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import * as repo from '../db/repository';
import * as bibleRows from '../bible/rows';
import * as timelineRepo from '../timeline/repository';
import { keepUnsentTexts } from '../db/unsent';
import * as matterRepo from '../matter/repository';
import * as notesRepo from '../notes/repository';
import { keepSnapshot } from '../snapshots/repository';
import { liveTextKinds, loadWithLastPageTexts, storeLastPageTexts } from './liveTexts';
import { createAppStore } from './appStore';

const kept = () => Object.keys(localStorage).filter((k) => k.startsWith('novel-app:unsent:'));

describe('texts kept when the page went', () => {
  beforeEach(() => localStorage.clear());

  it('are stored only where the row still holds their base, and every record goes', async () => {
    const project = await repo.createProject('Book');
    const event = await timelineRepo.createEvent(project.id, { title: 'Arri', whenLabel: 'Tuesday', description: 'Rain' });
    const entry = await bibleRows.createEntity(project.id, 'character', 'Catherine');
    const age = (await bibleRows.getEntity(entry))!.fields.find((f) => f.label === 'Age')!;
    await bibleRows.modifyEntity(entry, (e) => ({ fields: e.fields.map((f) => (f.id === age.id ? { ...f, value: '1' } : f)) }));
    const gone = await timelineRepo.createEvent(project.id, { title: 'Old' });
    await timelineRepo.deleteEvent(gone);

    keepUnsentTexts([
      // The row holds the base: the text the page could not store goes in.
      { target: { kind: 'event', id: event, key: 'title' }, text: 'Arrival', base: 'Arri', project: project.id },
      // The write on its way when the page went landed: the newest text still goes in.
      { target: { kind: 'entryField', id: entry, key: age.id }, text: '17', base: '', sending: '1' },
      // The row changed since: the newer text stays.
      { target: { kind: 'event', id: event, key: 'whenLabel' }, text: 'Tuesday night', base: 'Monday', project: 'another' },
      // The row is gone.
      { target: { kind: 'event', id: gone, key: 'title' }, text: 'Older', base: 'Old' },
      // A kind nobody writes, and a key that is no text of the row.
      { target: { kind: 'nothing', id: event, key: 'title' }, text: 'x', base: 'Arrival' },
      { target: { kind: 'event', id: event, key: 'projectId' }, text: 'x', base: project.id },
    ]);
    localStorage.setItem('novel-app:unsent:broken', '{"target": {"kind": "event"');
    localStorage.setItem('novel-app:unsent:wrong', JSON.stringify({ target: { kind: 'event', id: event, key: 'description' }, text: 7, base: 'Rain' }));

    // The projects the texts went into, each once: only those stored count.
    expect(await storeLastPageTexts()).toEqual([project.id]);
    const stored = (await timelineRepo.getEvent(event))!;
    expect([stored.title, stored.whenLabel, stored.description, stored.projectId]).toEqual(['Arrival', 'Tuesday', 'Rain', project.id]);
    expect((await bibleRows.getEntity(entry))!.fields.find((f) => f.id === age.id)!.value).toBe('17');
    expect(await timelineRepo.getEvent(gone)).toBeUndefined();
    expect(kept()).toEqual([]);
    // A second start finds nothing to store.
    expect(await storeLastPageTexts()).toEqual([]);
  });

  it('reach every kind of text a field writes: each read gives what the field showed, each write stores it there alone', async () => {
    const project = await repo.createProject('Book', 'Ann');
    await repo.updateProject(project.id, { sceneFields: [{ id: 'f1', label: 'Thread', type: 'list', options: ['A plot', 'B plot'] }] });
    const tree = (await repo.loadManuscript(project.id))!;
    const part = tree.parts[0];
    const chapter = await repo.createChapter(project.id, part.id, 'One');
    const scene = await repo.createScene(project.id, chapter, 'Opening');
    await repo.updateScene(scene, { synopsis: 'She leaves.', pov: 'Ada' });
    const entry = await bibleRows.createEntity(project.id, 'character', 'Ada');
    await bibleRows.updateEntity(entry, { role: 'Lead', summary: 'A sailor.' });
    const matter = await matterRepo.createMatter(project.id, 'front', 'Dedication');
    const note = await notesRepo.createNote(project.id, 'Ideas');
    const copy = await keepSnapshot(project.id, { id: scene, title: 'Opening', content: '', kind: 'scene' }, 'Before the storm');
    // Kind, row, key; the text the row holds; the new text.
    const table: [string, string, string, string, string][] = [
      ['scene', scene, 'title', 'Opening', 'The opening, at the harbour'],
      ['scene', scene, 'synopsis', 'She leaves.', 'She leaves before the tide turns.'],
      ['scene', scene, 'pov', 'Ada', 'Ada Wren'],
      ['chapter', chapter, 'title', 'One', 'One: the harbour'],
      ['part', part.id, '', part.title, 'Book the first'],
      ['entry', entry, 'role', 'Lead', 'Lead, a sailor'],
      ['entry', entry, 'summary', 'A sailor.', 'A sailor who never learned to swim.'],
      ['matter', matter, 'title', 'Dedication', 'For R.'],
      ['note', note, 'title', 'Ideas', 'Ideas for the ending'],
      ['project', project.id, 'title', 'Book', 'The salt road'],
      ['project', project.id, 'author', 'Ann', 'Ann Lind'],
      ['bookContent', project.id, 'chapterHeading', 'Chapter {n}', 'Part {n}'],
      ['sceneFieldDef', project.id, 'label:f1', 'Thread', 'Plot thread'],
      ['sceneFieldDef', project.id, 'options:f1', 'A plot\nB plot', 'A plot\nB plot\nC plot'],
      ['copyLabel', copy, 'label', 'Before the storm', 'Before the storm broke'],
      ['document', scene, 'scene', '', JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'The tide turned.' }] }] })],
      ['document', matter, 'matter', '', JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'For R.' }] }] })],
      ['document', note, 'note', '', JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'An idea.' }] }] })],
    ];
    for (const [kind, id, key, was] of table) expect([kind, key, await liveTextKinds[kind].read(id, key)]).toEqual([kind, key, was]);
    keepUnsentTexts(table.map(([kind, id, key, base, text]) => ({ target: { kind, id, key }, text, base, project: project.id })));
    expect(await storeLastPageTexts()).toEqual([project.id]);
    for (const [kind, id, key, , text] of table) expect([kind, key, await liveTextKinds[kind].read(id, key)]).toEqual([kind, key, text]);
    // A key that is no text of the row is neither read nor written.
    for (const kind of ['scene', 'chapter', 'entry', 'matter', 'note', 'project']) {
      const id = { scene, chapter, entry, matter, note, project: project.id }[kind]!;
      expect(await liveTextKinds[kind].read(id, 'projectId')).toBeUndefined();
      await liveTextKinds[kind].write(id, 'projectId', 'x');
    }
    expect((await repo.getScene(scene))!.projectId).toBe(project.id);
    // A scene's text comes with its word count.
    expect((await repo.getScene(scene))!.wordCount).toBe(3);
  });

  it('at the first load, mark unsaved the projects the kept texts went into, and show the open one unsaved only when it is one of them', async () => {
    const open = await repo.createProject('Open book');
    const other = await repo.createProject('Other book');
    const openNote = await notesRepo.createNote(open.id, 'Plan');
    const otherNote = await notesRepo.createNote(other.id, 'Plan');
    for (const [records, dirty] of [
      [[{ target: { kind: 'note', id: otherNote, key: 'title' }, text: 'Plan for the sequel', base: 'Plan', project: other.id }], false],
      [[{ target: { kind: 'note', id: openNote, key: 'title' }, text: 'Plan for the ending', base: 'Plan', project: open.id }], true],
    ] as const) {
      localStorage.setItem('novel-app:projectId', open.id);
      const store = createAppStore();
      const marked: string[] = [];
      keepUnsentTexts([...records]);
      await loadWithLastPageTexts(store.getState, (id) => marked.push(id));
      expect([store.getState().currentProjectId, marked, store.getState().dirty]).toEqual([open.id, records.map((r) => r.project), dirty]);
      expect(store.getState().notes.map((n) => n.title)).toEqual([records[0].project === open.id ? 'Plan for the ending' : 'Plan']);
    }
  });
});

