import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as repo from '../db/repository';
import { freshStore } from './testing';
import { normaliseAppearance } from '../store/prefs';
import { readCompile } from '../compile/slice';
import { allScenes, showsParts } from '../store/selectors';
import { defaultPrintStyle } from '../print/style';
import { themeStyle } from '../ebook/style';
import { budget } from '../testBudget';

const { state } = freshStore();
afterEach(() => {
  vi.useRealTimers();
});

async function openBook() {
  const id = await state().newProject('Book');
  const chapter = state().manuscript!.parts[0].chapters[0];
  return { id, chapter };
}

describe('undo', () => {
  it('keeps the newest 50 steps, then says there is nothing to undo', async () => {
    const { chapter } = await openBook();
    for (let i = 0; i < 51; i++) await state().addScene(chapter.id);
    expect(allScenes(state().manuscript)).toHaveLength(52);
    expect(state().undoStack).toHaveLength(50);
    for (let i = 0; i < 50; i++) await state().undo();
    expect(state().notice).toBe('Undid new scene');
    expect(allScenes(state().manuscript)).toHaveLength(2);
    await state().undo();
    expect(state().notice).toBe('Nothing to undo.');
    expect(allScenes(state().manuscript)).toHaveLength(2);
  }, budget(60_000));

  it('restores a deleted chapter with its scenes and labels the step', async () => {
    const { chapter } = await openBook();
    await state().addScene(chapter.id);
    await state().removeChapter(chapter.id);
    expect(state().manuscript!.parts[0].chapters).toEqual([]);
    await state().undo();
    expect(state().notice).toBe('Undid deleting "Chapter one"');
    expect(state().manuscript!.parts[0].chapters[0].scenes.map((s) => s.title)).toEqual(['Opening', 'New scene']);
    expect(state().dirty).toBe(true);
  });

  it.each([
    ['its check', { unchanged: () => Promise.reject(new Error('The replace stopped.')), apply: async () => {} }],
    ['its write', { apply: () => Promise.reject(new Error('The replace stopped.')) }],
  ])('a step whose %s fails says why and stays to be tried again', async (_case, step) => {
    await openBook();
    state().pushUndo({ label: 'replacing 3 matches', ...step });
    await state().undo();
    expect(state().notice).toBe('Could not undo replacing 3 matches: The replace stopped.');
    expect(state().undoStack.at(-1)?.label).toBe('replacing 3 matches');
  });

  it('refuses to undo over text written since the step', async () => {
    const { chapter } = await openBook();
    await state().addScene(chapter.id);
    const id = state().selectedSceneId!;
    await repo.updateScene(id, { content: 'Words typed after the scene was made', wordCount: 7 });
    await state().undo();
    expect(state().notice).toMatch(/^Could not undo new scene: it has changed since/);
    expect((await repo.getScene(id))?.content).toBe('Words typed after the scene was made');
  });

  it('undoes a merge by bringing the merged scene back after the one above', async () => {
    const { chapter } = await openBook();
    await state().addScene(chapter.id);
    const [first, second] = state().manuscript!.parts[0].chapters[0].scenes;
    await repo.updateScene(first.id, { content: 'one two', wordCount: 2 });
    await repo.updateScene(second.id, { content: 'three', wordCount: 1, title: 'Second' });
    await state().load();
    await state().mergeScene(first.id);
    expect(state().notice).toBe('This is the first scene in its chapter — there is nothing above it.');
    await state().mergeScene(second.id);
    expect(allScenes(state().manuscript).map((s) => s.wordCount)).toEqual([3]);
    await state().undo();
    const scenes = allScenes(state().manuscript);
    expect(scenes.map((s) => [s.title, s.wordCount])).toEqual([['Opening', 2], ['Second', 1]]);
    expect(scenes[1].id).not.toBe(second.id);
  });

  it('forgets the history when the project changes', async () => {
    const { chapter } = await openBook();
    await state().addScene(chapter.id);
    await state().newProject('Other');
    expect(state().undoStack).toEqual([]);
  });
});

describe('loading', () => {
  it('opens the most recent project when the stored id is gone, and records today\'s words', async () => {
    const a = await repo.createProject('A');
    localStorage.setItem('novel-app:projectId', 'missing');
    await state().load();
    expect(state().currentProjectId).toBe(a.id);
    expect(localStorage.getItem('novel-app:projectId')).toBe(a.id);
    expect(state().projects[0].wordHistory?.baseline).toBe(0);
    expect(state().loading).toBe(false);
  });

  it('leaves no scene selected when the first chapter is empty', async () => {
    const { chapter } = await openBook();
    await state().addChapter(chapter.partId);
    const second = state().manuscript!.parts[0].chapters[1];
    await state().addScene(second.id);
    await state().moveScene(state().manuscript!.parts[0].chapters[0].scenes[0].id, second.id, 0);
    const id = state().currentProjectId!;
    await state().newProject('Other');
    await state().switchProject(id);
    expect(state().selectedSceneId).toBeNull();
  });

  it('never opens by itself the project closed from the error screen, until the writer opens it', async () => {
    const closed = 'novel-app:closedAfterFailure';
    const fresh = () => state().load().then(() => state().currentProjectId);
    const a = await repo.createProject('A');
    localStorage.setItem(closed, a.id);
    // Alone, remembered or not: the start screen.
    for (const remembered of [a.id, null]) {
      if (remembered) localStorage.setItem('novel-app:projectId', remembered);
      else localStorage.removeItem('novel-app:projectId');
      expect(await fresh()).toBeNull();
    }
    // Beside another, the other, whichever is the most recent.
    const b = await repo.createProject('B');
    await repo.updateProject(a.id, { title: 'A again' });
    localStorage.setItem('novel-app:projectId', a.id);
    expect(await fresh()).toBe(b.id);
    await state().switchProject(a.id);
    expect(localStorage.getItem(closed)).toBeNull();
    expect(state().currentProjectId).toBe(a.id);
  });

  it('with no project clears the stored id', async () => {
    localStorage.setItem('novel-app:projectId', 'gone');
    await state().load();
    expect(localStorage.getItem('novel-app:projectId')).toBeNull();
    expect(state().currentProjectId).toBeNull();
  });
});

describe('style writes', () => {
  it('writes every pending style field once the 800 ms wait ends', async () => {
    const { id } = await openBook();
    vi.useFakeTimers();
    const printStyle = { ...defaultPrintStyle(), bodyPt: 12 };
    state().setPrintStyle(printStyle);
    vi.advanceTimersByTime(500);
    const look = themeStyle('modern');
    state().setBookStyle(look);
    vi.advanceTimersByTime(799);
    expect((await repo.findProject(id))?.printStyle).toBeUndefined();
    vi.advanceTimersByTime(1);
    vi.useRealTimers();
    await vi.waitFor(async () => expect((await repo.findProject(id))?.bookStyle).toEqual(look));
    expect((await repo.findProject(id))?.printStyle).toEqual(printStyle);
  });

  it('flushes a pending write before switching projects, to the project it belongs to', async () => {
    const { id } = await openBook();
    const other = await repo.createProject('Other');
    const mine = { ...defaultPrintStyle(), bodyPt: 10 };
    state().setPrintStyle(mine);
    await state().switchProject(other.id);
    expect((await repo.findProject(id))?.printStyle).toEqual(mine);
    expect((await repo.findProject(other.id))?.printStyle).toBeUndefined();
  });
});

describe('tabs and selection', () => {
  it('closes tabs as the panel expects', async () => {
    for (const id of ['a', 'b', 'c']) state().openTab({ id, label: id, kind: 'project' });
    state().selectTab('b');
    state().closeTab('scene');
    state().closeTab('b');
    expect(state().tabs.map((t) => t.id)).toEqual(['scene', 'a', 'c']);
    expect(state().activeTabId).toBe('c');
  });

  it('unfolds the chapter of a selected scene and closes the Copies tab', async () => {
    const { chapter } = await openBook();
    state().toggleChapterCollapsed(chapter.id);
    state().openTab({ id: 'copies', label: 'Copies', kind: 'copies' });
    state().selectScene(chapter.scenes[0].id);
    expect(state().collapsedChapters.has(chapter.id)).toBe(false);
    expect(localStorage.getItem('novel-app:collapsedChapters')).toBe('[]');
    expect(state().tabs.map((t) => t.id)).toEqual(['scene']);
    expect(state().activeTabId).toBe('scene');
  });
});

describe('preferences', () => {
  it('reads stored compile settings over the defaults with a safe format', () => {
    localStorage.setItem('novel-app:compile', JSON.stringify({ format: 'pdf', sceneSeparator: '***', extra: 1 }));
    const c = readCompile();
    expect([c.format, c.sceneSeparator, c.extra, c.chapterHeading]).toEqual(['markdown', '***', 1, 'Chapter {n}']);
    localStorage.setItem('novel-app:compile', '{not json');
    expect(readCompile().format).toBe('markdown');
  });

  it('checks each appearance field alone', () => {
    const a = normaliseAppearance({ chrome: 'blue', editor: 'ink', entityColors: { character: 'red', dragon: 'red', item: 'mauve' } });
    expect([a.chrome, a.editor, a.entityColors.character, a.entityColors.item]).toEqual(['ink', 'ink', 'red', 'amber']);
  });

  it('shows parts unless there is one called "Part one"', () => {
    expect(showsParts([{ title: 'Part one' }])).toBe(false);
    expect(showsParts([{ title: 'Book one' }])).toBe(true);
    expect(showsParts([])).toBe(true);
  });
});

describe('sprint actions', () => {
  it('stops at the moment, finishes at the planned end however late, and replaces an earlier sprint', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000_000);
    state().startSprint(25, 500);
    expect(state().sprint).toEqual({ startedAt: 1_000_000, minutes: 25, goal: 500, startWords: 0, endedAt: null });

    vi.setSystemTime(1_000_000 + 40 * 60000);
    state().finishSprint();
    expect(state().sprint?.endedAt).toBe(1_000_000 + 25 * 60000);
    state().stopSprint();
    expect(state().sprint?.endedAt).toBe(1_000_000 + 25 * 60000);

    state().startSprint(10, null);
    vi.setSystemTime(1_000_000 + 41 * 60000);
    state().stopSprint();
    expect(state().sprint).toMatchObject({ minutes: 10, goal: null, endedAt: 1_000_000 + 41 * 60000 });
    state().clearSprint();
    expect(state().sprint).toBeNull();
  });
});

describe('notices', () => {
  it('numbers every notice set, a repeat of the same text included, and not its clearing', () => {
    const seq = () => state().noticeSeq;
    state().setNotice('Nothing to undo.');
    const first = seq();
    state().setNotice('Nothing to undo.');
    expect(seq()).toBe(first + 1);
    state().setNotice(null);
    expect([state().notice, seq()]).toEqual([null, first + 1]);
  });
});
