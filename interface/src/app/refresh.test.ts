import 'fake-indexeddb/auto';
import { describe, expect, it, vi } from 'vitest';
import * as repo from '../db/repository';
import * as bibleRows from '../bible/rows';
import * as matterRepo from '../matter/repository';
import * as timelineRepo from '../timeline/repository';
import * as notesRepo from '../notes/repository';
import { writeDocument } from '../db/text';
import type { AppData, AppState } from '../store/state';
import { createAppStore } from './appStore';
import { allScenes } from '../store/selectors';
import { freshStore } from './testing';

const { state } = freshStore();

const doc = (...paragraphs: string[]) =>
  writeDocument({ type: 'doc', content: paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });

/** Two parts of chapters and scenes naming Northanger here and there, with matter, a note, an event and entries. */
async function openBook() {
  await state().newProject('Northanger Book');
  const first = state().manuscript!.parts[0];
  await state().addPart('Volume II');
  const second = state().manuscript!.parts[1];
  await state().addChapter(second.id);
  await state().addScene(first.chapters[0].id);
  await state().addScene(state().manuscript!.parts[1].chapters[0].id);
  const scenes = allScenes(state().manuscript);
  for (const [i, s] of scenes.entries())
    await repo.updateScene(s.id, { content: doc(`Scene ${i} in Northanger.`, 'Another line.'), wordCount: 6, title: `Scene ${i}`, synopsis: i === 1 ? 'Off to Northanger' : '' });
  const matter = await matterRepo.createMatter(state().currentProjectId!, 'front', 'Foreword', doc('Of Northanger Abbey.'));
  await matterRepo.createMatter(state().currentProjectId!, 'back', 'Afterword');
  await notesRepo.createNote(state().currentProjectId!, 'Research');
  await timelineRepo.createEvent(state().currentProjectId!, { title: 'Arrival' });
  await bibleRows.createEntity(state().currentProjectId!, 'character', 'Catherine');
  await bibleRows.createEntity(state().currentProjectId!, 'location', 'Bath');
  await state().load();
  return { scenes: allScenes(state().manuscript), matter };
}

const projectData = (s: AppState) => {
  const { manuscript, entities, matter, events, notes, projects, currentProjectId, selectedSceneId } = s;
  return { manuscript, entities, matter, events, notes, projects, currentProjectId, selectedSceneId } satisfies Partial<AppData>;
};

/** What a store made afresh reads from the database for the same project. */
async function reloaded() {
  const other = createAppStore();
  other.setState({ currentProjectId: state().currentProjectId, selectedSceneId: state().selectedSceneId });
  await other.getState().load();
  return projectData(other.getState());
}

type Book = Awaited<ReturnType<typeof openBook>>;
const first = (s: AppState) => s.manuscript!.parts[0].chapters[0];
const everything = { prose: true, titles: true, synopses: true };
const titledNorthanger = async () => {
  await state().renameChapter(first(state()).id, 'Northanger chapter');
  await state().patchPart(state().manuscript!.parts[1].id, { title: 'Northanger part' });
};

const changes: [string, (b: Book) => Promise<unknown>][] = [
  ['a save of a scene', (b) => state().patchScene(b.scenes[1].id, { content: doc('New words now.'), wordCount: 3 })],
  ['a renamed scene', (b) => state().renameScene(b.scenes[0].id, 'Renamed')],
  ['a scene status', (b) => state().setStatus(b.scenes[2].id, 'done')],
  ['a renamed chapter', () => state().renameChapter(first(state()).id, 'Morning')],
  ['a renamed part', () => state().patchPart(state().manuscript!.parts[1].id, { title: 'Volume Two' })],
  ['a save of a matter page', (b) => state().patchMatter(b.matter, { content: doc('Changed.') })],
  ['a save of a note', () => state().patchNote(state().notes[0].id, { content: doc('Noted.') })],
  ['an event', () => state().patchEvent(state().events[0].id, { whenLabel: 'Spring' })],
  ['an entry renamed past another', () => state().patchEntity(state().entities.find((e) => e.name === 'Bath')!.id, { name: 'Woodston' })],
  ['the project', () => state().patchProject({ author: 'J. Austen', targetWords: 5 })],
  ['replace all', () => state().replaceAcross(/Northanger/g, 'Fullerton', everything)],
  ['replace all, then undo', async () => (await state().replaceAcross(/Northanger/g, 'Fullerton', everything), state().undo())],
  ['replace all through chapter and part titles', async () => (await titledNorthanger(), state().replaceAcross(/Northanger/g, 'Fullerton', everything))],
  ['replace all through titles, then undo', async () => (await titledNorthanger(), await state().replaceAcross(/Northanger/g, 'Fullerton', everything), state().undo())],
  ['one match replaced, then undone', async (b) => (await state().replaceOne(b.scenes[2].id, /Northanger/g, 'Bath', 0), state().undo())],
  ['a scene patched into another chapter', (b) => state().patchScene(b.scenes[0].id, { chapterId: state().manuscript!.parts[1].chapters[0].id })],
  ['a save of a scene whose row is gone', async (b) => (await repo.deleteSceneRow(b.scenes[1].id), state().patchScene(b.scenes[1].id, { title: 'x' }))],
];

describe('the store after a change', () => {
  it.each(changes)('after %s is what a full reload gives', async (_, change) => {
    const book = await openBook();
    await change(book);
    expect(projectData(state())).toEqual(await reloaded());
    expect(state().dirty).toBe(true);
  });

  it('keeps the rows a save did not touch, so their views do not re-render', async () => {
    const { scenes } = await openBook();
    const before = state();
    await state().patchScene(scenes[1].id, { content: doc('Only this one.'), wordCount: 2 });
    const after = state();
    expect(after.manuscript!.parts[1]).toBe(before.manuscript!.parts[1]);
    expect(first(after).scenes[0]).toBe(first(before).scenes[0]);
    expect(first(after).scenes[1]).not.toBe(first(before).scenes[1]);
    for (const field of ['matter', 'notes', 'events', 'entities'] as const) expect(after[field]).toBe(before[field]);
  });

  it('shows overlapping reads in the order they began, so a slow reload never brings older text back', async () => {
    const { scenes } = await openBook();
    const readManuscript = repo.loadManuscript;
    let readDone = false;
    let letGo!: () => void;
    const held = new Promise<void>((resolve) => (letGo = resolve));
    vi.spyOn(repo, 'loadManuscript').mockImplementationOnce(async (...args) => {
      const tree = await readManuscript(...args);
      readDone = true;
      await held;
      return tree;
    });
    const reloading = state().load();
    await vi.waitFor(() => expect(readDone).toBe(true));
    // A save lands after the reload read the scene, and its own read finishes first.
    const saving = state().patchScene(scenes[1].id, { content: doc('Newer words.'), wordCount: 2 });
    await new Promise((resolve) => setTimeout(resolve, 20));
    letGo();
    await Promise.all([reloading, saving]);
    expect(first(state()).scenes[1].content).toBe(doc('Newer words.'));
    expect(projectData(state())).toEqual(await reloaded());
  });

  it('undoes a replace all by writing back only the rows it changed', async () => {
    const { scenes } = await openBook();
    await state().replaceAcross(/Scene 2 in/g, 'Part of', { prose: true, titles: false, synopses: false });
    // Another store writes to a scene the replacement never touched: the undo must keep it.
    await repo.updateScene(scenes[0].id, { title: 'Written elsewhere' });
    await state().undo();
    expect(state().notice).toBe('Undid replacing 1 match');
    expect((await repo.getScene(scenes[0].id))!.title).toBe('Written elsewhere');
    expect((await repo.getScene(scenes[2].id))!.content).toBe(doc('Scene 2 in Northanger.', 'Another line.'));
  });
});
