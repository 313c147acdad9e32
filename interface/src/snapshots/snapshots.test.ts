import 'fake-indexeddb/auto';
import { describe, expect, it, vi } from 'vitest';
import { database } from '../db/database';
import * as repo from '../db/repository';
import { freshStore } from '../app/testing';
import { copiesKeptText, changeSince } from './copies';
import { keepSnapshot, listSnapshots, nextCopyLabel } from './repository';
import { snapshotTarget } from './target';

const { state } = freshStore();

const doc = (...paragraphs: string[]) =>
  JSON.stringify({ type: 'doc', content: paragraphs.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });

async function openScene(content = doc('one two three', 'four five six')) {
  await state().newProject('Book');
  const scene = state().manuscript!.parts[0].chapters[0].scenes[0];
  await state().patchScene(scene.id, { content, wordCount: 6 });
  return scene.id;
}

describe('copy labels', () => {
  it.each([
    [['Copy 2', 'Draft', 'Copy 7'], 'Copy 8'],
    [[], 'Copy 1'],
    [['Copy 3a'], 'Copy 1'],
    [['  Copy 4  ', 'Copy -2', 'copy 9'], 'Copy 5'],
  ])('after %j comes %s', (labels, next) => {
    expect(nextCopyLabel(labels)).toBe(next);
  });

  it.each([
    [0, 'No copies kept yet'],
    [1, '1 copy kept'],
    [2, '2 copies kept'],
  ])('%d reads %s', (n, text) => {
    expect(copiesKeptText(n)).toBe(text);
  });

  it.each([
    [0, 'unchanged since'],
    [5, '5 added since'],
    [-3, '3 cut since'],
  ])('a change of %d words reads %s', (n, text) => {
    expect(changeSince(n)).toBe(text);
  });
});

describe('keeping copies', () => {
  it("numbers the writer's copies, counts their words and keeps the text unchanged", async () => {
    const id = await openScene();
    await state().takeSnapshot();
    await state().takeSnapshot('Draft');
    await state().takeSnapshot();
    const copies = await listSnapshots(id);
    expect(copies.map((c) => c.label).sort()).toEqual(['Copy 1', 'Copy 2', 'Draft']);
    expect(copies.every((c) => c.wordCount === 6 && c.content === doc('one two three', 'four five six') && !c.auto)).toBe(true);
    expect(state().notice).toBe('Snapshot kept.');
    expect(state().dirty).toBe(true);
  });

  it('keeps only the two newest automatic copies, even when they are taken within one millisecond', async () => {
    const id = await openScene();
    await state().takeSnapshot('Mine');
    vi.spyOn(Date, 'now').mockReturnValue(1000);
    const target = snapshotTarget(state())!;
    const ids = [];
    for (let i = 0; i < 3; i++) ids.push(await keepSnapshot(state().currentProjectId!, target, 'Before splitting', true));
    vi.restoreAllMocks();
    const copies = await listSnapshots(id);
    expect(copies.filter((c) => c.auto).map((c) => c.id).sort()).toEqual(ids.slice(1).sort());
    expect(copies.filter((c) => !c.auto).map((c) => c.label)).toEqual(['Mine']);
  });

  it('splitting a scene three times leaves the two newest "Before splitting" copies', async () => {
    const id = await openScene();
    for (let i = 0; i < 3; i++) {
      await state().selectScene(id);
      await state().splitScene(id, { content: doc(`part ${i}`) }, { title: '', content: doc('rest'), wordCount: 1 });
    }
    const copies = await listSnapshots(id);
    expect(copies.map((c) => c.label)).toEqual(['Before splitting', 'Before splitting']);
  });

  it('does nothing without a document in hand', async () => {
    await state().newProject('Book');
    state().selectScene(null);
    await state().takeSnapshot();
    expect(state().notice).toBeNull();
  });
});

describe('restoring a copy', () => {
  it('keeps the present text first, and restoring that copy brings it back', async () => {
    const id = await openScene();
    await state().takeSnapshot();
    const [kept] = await listSnapshots(id);
    await state().patchScene(id, { content: doc('rewritten'), wordCount: 1 });
    state().markSaved('/books/Book.novel');

    // Unsaved before the text is replaced: a program killed in between never shows it as saved.
    const dirtyWhileReplacing: boolean[] = [];
    const watch = () => void dirtyWhileReplacing.push(state().dirty);
    database().scenes.hook('updating', watch);
    await state().restoreSnapshot(kept.id);
    database().scenes.hook('updating').unsubscribe(watch);
    expect(dirtyWhileReplacing).toEqual([true]);
    expect((await repo.getScene(id))?.content).toBe(doc('one two three', 'four five six'));
    expect((await repo.getScene(id))?.wordCount).toBe(6);
    expect(state().notice).toBe('Restored. The version you replaced was kept.');
    const before = (await listSnapshots(id)).find((c) => c.label === 'Before restoring')!;
    expect(before.auto).toBe(true);
    expect(before.content).toBe(doc('rewritten'));

    await state().restoreSnapshot(before.id);
    expect((await repo.getScene(id))?.content).toBe(doc('rewritten'));
    expect((await repo.getScene(id))?.wordCount).toBe(1);
    expect(state().undoStack.some((u) => /restor/.test(u.label))).toBe(false);
  });

  it('copies what the database holds, not an older loaded text', async () => {
    const id = await openScene();
    await state().takeSnapshot();
    const [kept] = await listSnapshots(id);
    // A save that reached the database after the tree was last read.
    await repo.updateScene(id, { content: doc('saved just now'), wordCount: 3 });
    await state().restoreSnapshot(kept.id);
    const before = (await listSnapshots(id)).find((c) => c.label === 'Before restoring')!;
    expect(before.content).toBe(doc('saved just now'));
  });

  it('a copy of another document, or a missing copy, changes nothing', async () => {
    const id = await openScene();
    await state().takeSnapshot();
    const [kept] = await listSnapshots(id);
    await state().addScene(state().manuscript!.parts[0].chapters[0].id);
    await state().restoreSnapshot(kept.id);
    await state().restoreSnapshot('missing');
    expect(await listSnapshots(state().selectedSceneId!)).toEqual([]);
    expect((await listSnapshots(id)).map((c) => c.label)).toEqual(['Copy 1']);
  });

  it('restores a matter page and a note through their own patches', async () => {
    await state().newProject('Book');
    await state().addMatter('front', 'Dedication', doc('For A'));
    await state().takeSnapshot();
    const page = state().matter[0];
    const [kept] = await listSnapshots(page.id);
    expect(kept.targetKind).toBe('matter');
    await state().patchMatter(page.id, { content: doc('For B') });
    await state().restoreSnapshot(kept.id);
    expect((await repo.getMatter(page.id))?.content).toBe(doc('For A'));

    state().setRail('research');
    await state().addNote();
    await state().patchNote(state().selectedNoteId!, { content: doc('note one') });
    await state().takeSnapshot();
    const noteId = state().selectedNoteId!;
    const [noteCopy] = await listSnapshots(noteId);
    await state().patchNote(noteId, { content: doc('note two') });
    await state().restoreSnapshot(noteCopy.id);
    expect((await repo.getNote(noteId))?.content).toBe(doc('note one'));
    await state().removeNote(noteId);
    expect(await listSnapshots(noteId)).toEqual([]);
  });
});
