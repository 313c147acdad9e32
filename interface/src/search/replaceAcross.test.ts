import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as repo from '../db/repository';
import { freshStore } from '../app/testing';
import { registerPendingWrite } from '../db/pending';
import { searchPattern } from './pattern';
import { findInScenes, findInTitles } from './find';

const doc = (...texts: string[]) =>
  JSON.stringify({ type: 'doc', content: texts.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });
const everything = { prose: true, titles: true, synopses: true };

const { state } = freshStore();
beforeEach(async () => {
  await state().newProject('Book');
});
let unregister = () => {};
afterEach(() => {
  unregister();
});

async function scene(fields: Partial<{ title: string; synopsis: string; content: string }>) {
  const s = state().manuscript!.parts[0].chapters[0].scenes[0];
  await repo.updateScene(s.id, fields);
  await state().load();
  return s.id;
}

describe('replacing across the book', () => {
  it.each([
    // title, synopsis, content, query, replacement, counts, stored title, stored text
    ['Lamp lamp', '', doc('no'), 'lamp', 'x', { places: 1, occurrences: 2 }, 'x x', 'no\n'],
    ['T', 'lamp', doc('a lamp', 'lamp'), 'lamp', 'lamp', { places: 1, occurrences: 2 }, 'T', 'a lamp\nlamp\n'],
    ['T', '', doc('a lamp here'), 'lamp', '', { places: 1, occurrences: 1 }, 'T', 'a  here\n'],
    ['T', '', doc('a lamp'), 'lamp', '$&$1', { places: 1, occurrences: 1 }, 'T', 'a $&$1\n'],
    ['T', '', 'a lamp in plain text', 'lamp', 'x', { places: 0, occurrences: 0 }, 'T', 'a lamp in plain text'],
    ['T', '', doc('a.b axb'), 'a.b', 'c', { places: 1, occurrences: 1 }, 'T', 'c axb\n'],
  ])('title %j, synopsis %j: replacing gives the counts and text wanted', async (title, synopsis, content, query, replacement, counts, wantTitle, wantText) => {
    const id = await scene({ title, synopsis, content });
    const pattern = searchPattern(query, false, true)!;
    expect(await state().replaceAcross(pattern, replacement, everything)).toEqual(counts);
    const row = (await repo.getScene(id))!;
    expect(row.title).toBe(wantTitle);
    expect(repoText(row.content)).toBe(wantText);
  });

  it('counts every match it replaced, as the panel counted them, with hits in a title and synopsis of one scene', async () => {
    const id = await scene({ title: 'Lamp and lamp', synopsis: 'a lamp, a lamp, a lamp', content: doc('lamp', 'no lamp') });
    await repo.updateChapter(state().manuscript!.parts[0].chapters[0].id, { title: 'The lamp, the lamp' });
    await state().load();
    const options = { caseSensitive: false, wholeWord: true };
    const shown = [...findInScenes(state().manuscript, 'lamp', options), ...findInTitles(state().manuscript, 'lamp', options)];
    const total = shown.reduce((n, r) => n + r.total, 0);
    expect(total).toBe(9);
    expect(await state().replaceAcross(searchPattern('lamp', false, true)!, 'candle', everything)).toEqual({ places: 2, occurrences: total });
    expect((await repo.getScene(id))!.synopsis).toBe('a candle, a candle, a candle');
    await state().undo();
    expect(state().notice).toBe('Undid replacing 9 matches');
    expect((await repo.getScene(id))!.title).toBe('Lamp and lamp');
  });

  it('takes the editor typing still waiting first, and undo never overwrites newer text', async () => {
    const id = await scene({ content: doc('the old lamp') });
    unregister = registerPendingWrite(async () => {
      await repo.updateScene(id, { content: doc('the old lamp', 'typed lamp') });
      unregister();
    }, 'editor');
    const pattern = searchPattern('lamp', false, true)!;
    expect(await state().replaceAcross(pattern, 'candle', everything)).toEqual({ places: 1, occurrences: 2 });
    expect(repoText((await repo.getScene(id))!.content)).toBe('the old candle\ntyped candle\n');

    // Typing after the replace, still waiting when undo is asked for, is stored first and wins.
    unregister = registerPendingWrite(async () => {
      await repo.updateScene(id, { content: doc('the old candle', 'typed candle', 'newer') });
      unregister();
    }, 'editor');
    await state().undo();
    expect(state().notice).toMatch(/^Could not undo replacing 2 matches/);
    expect(repoText((await repo.getScene(id))!.content)).toBe('the old candle\ntyped candle\nnewer\n');
  });

  it('undoes a replace of one match, and reports a match that is gone', async () => {
    const id = await scene({ content: doc('lamp one, lamp two') });
    const pattern = searchPattern('lamp', false, true)!;
    expect(await state().replaceOne(id, pattern, 'x', 1)).toBe(true);
    expect(repoText((await repo.getScene(id))!.content)).toBe('lamp one, x two\n');
    expect(await state().replaceOne(id, pattern, 'x', 1)).toBe(false);
    await state().undo();
    expect(state().notice).toBe('Undid replacing a match');
    expect(repoText((await repo.getScene(id))!.content)).toBe('lamp one, lamp two\n');
  });
});

function repoText(content: string): string {
  if (!content.trimStart().startsWith('{')) return content;
  const lines: string[] = [];
  for (const p of JSON.parse(content).content) lines.push((p.content ?? []).map((t: { text: string }) => t.text).join(''));
  return lines.map((l) => l + '\n').join('');
}
