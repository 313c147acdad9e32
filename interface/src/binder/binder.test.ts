import 'fake-indexeddb/auto';
import { describe, expect, it } from 'vitest';
import * as repo from '../db/repository';
import { freshStore } from '../app/testing';
import { filterBinder } from '../store/selectors';
import { sceneDropTarget, sceneDragId, chapterDropId } from './moves';
import { foldedSummary, hiddenScenesKey, shownIds } from './tree';

const { state, store } = freshStore();

/** Chapter A with scenes a1..a3 (gaps in their stored orders) and chapter B with b1. */
async function book() {
  await state().newProject('Book');
  const [a] = state().manuscript!.parts[0].chapters;
  await state().addChapter(a.partId);
  const b = state().manuscript!.parts[0].chapters[1];
  await state().addScene(a.id);
  await state().addScene(a.id);
  await state().addScene(b.id);
  const scenes = state().manuscript!.parts[0].chapters.flatMap((c) => c.scenes);
  for (const [i, s] of scenes.entries()) await repo.updateScene(s.id, { title: ['a1', 'a2', 'a3', 'b1'][i], order: [0, 5, 9, 7][i] });
  await state().load();
  store().setState({ undoStack: [] });
  return { a: a.id, b: b.id, id: (t: string) => scenes[['a1', 'a2', 'a3', 'b1'].indexOf(t)].id };
}

const layout = () => state().manuscript!.parts[0].chapters.map((c) => c.scenes.map((s) => [s.title, s.order]));

describe('moving scenes through the store', () => {
  it('a drop between chapters is one undo step and renumbers both chapters from 0', async () => {
    const { b, id } = await book();
    const move = sceneDropTarget(state().manuscript, sceneDragId(id('a2')), chapterDropId(b))!;
    await state().moveScene(move.sceneId, move.chapterId, move.index);
    expect(layout()).toEqual([
      [
        ['a1', 0],
        ['a3', 1],
      ],
      [
        ['b1', 0],
        ['a2', 1],
      ],
    ]);
    expect(state().undoStack.map((u) => u.label)).toEqual(['moving a scene']);
    await state().undo();
    expect(layout()).toEqual([
      [
        ['a1', 0],
        ['a2', 5],
        ['a3', 9],
      ],
      [['b1', 7]],
    ]);
  });

  it('moving does not touch the time a scene was last edited', async () => {
    const { a, id } = await book();
    const before = (await repo.getScene(id('a3')))!.updatedAt;
    await state().moveScene(id('a3'), a, 0);
    expect((await repo.getScene(id('a3')))!.updatedAt).toBe(before);
    expect(layout()[0].map(([t]) => t)).toEqual(['a3', 'a1', 'a2']);
  });
});

describe('what the binder shows', () => {
  it('keeps the rows shown when editing began, even after a rename that no longer matches', async () => {
    const { a, id } = await book();
    const shown = shownIds(filterBinder(state().manuscript!, 'a2'));
    await state().renameScene(id('a2'), 'Renamed');
    expect(filterBinder(state().manuscript!, 'a2')).toEqual([]);
    const chapterA = state().manuscript!.parts[0].chapters.find((c) => c.id === a)!;
    expect(hiddenScenesKey(chapterA.scenes, shown).split(' ').sort()).toEqual([id('a1'), id('a3')].sort());
    expect(shown.has(a)).toBe(true);
  });

  it.each([
    [[], '0 scenes · 0 words'],
    [[{ wordCount: 1 }], '1 scene · 1 words'],
    [[{ wordCount: 1200 }, { wordCount: 34 }], '2 scenes · 1,234 words'],
  ])('a folded chapter of %j reads %s', (scenes, text) => {
    expect(foldedSummary(scenes)).toBe(text);
  });
});
