import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it } from 'vitest';
import * as repo from '../db/repository';
import * as bibleRows from './rows';
import type { DocNode } from '../db/types';
import { freshStore } from '../app/testing';
import { registerPendingWrite } from '../db/pending';
import { galleryImages, portraitName } from './entries';
import { mentionTexts } from './mentions';
import { countMentions, rewriteMentions } from './repository';

const { state } = freshStore();
let unregister = () => {};
afterEach(() => {
  unregister();
});

const mention = (t: string, id: string): DocNode => ({ type: 'text', text: t, marks: [{ type: 'mention', attrs: { entityId: id, entityType: 'character' } }] });
const plain = (t: string): DocNode => ({ type: 'text', text: t });
const stored = (...runs: DocNode[]) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: runs }] });
const sceneText = async (id: string) => JSON.parse((await repo.getScene(id))!.content) as DocNode;

/** A project with the character Hale (alias Smith) and three scenes, two of which mention him. */
async function book() {
  await state().newProject('Book');
  const projectId = state().currentProjectId!;
  const chapter = state().manuscript!.parts[0].chapters[0];
  await state().addEntity('character');
  const hale = state().selectedEntityId!;
  await state().patchEntity(hale, { name: 'Hale', aliases: ['Smith'] });
  const first = chapter.scenes[0].id;
  const second = await repo.createScene(projectId, chapter.id, 'Two');
  const third = await repo.createScene(projectId, chapter.id, 'Three');
  await repo.updateScene(first, { content: stored(mention('Smith', hale), plain(' and '), mention('Hale', hale), plain(' met.')) });
  await repo.updateScene(second, { content: stored(plain('Later '), mention('Smith', hale), plain(' left.')) });
  await repo.updateScene(third, { content: 'Smith, in plain text ' + hale });
  await state().load();
  return { projectId, hale, first, second, third };
}

describe('entries in the store', () => {
  it('names new entries after every type already there', async () => {
    await state().newProject('Book');
    await bibleRows.createEntity(state().currentProjectId!, 'location', 'new character');
    for (let i = 0; i < 3; i++) await state().addEntity('character');
    expect(state().entities.filter((e) => e.type === 'character').map((e) => e.name)).toEqual(['New character 2', 'New character 3', 'New character 4']);
    await state().addEntity('lore');
    const lore = state().entities.find((e) => e.type === 'lore')!;
    expect([lore.name, lore.fields.map((f) => f.label)]).toEqual(['New lore', ['Kind', 'Known by', 'Why it matters']]);
  });

  it('keeps the shown portrait when a caption is set or the portrait removed', async () => {
    await state().newProject('Book');
    await state().addEntity('item');
    const id = state().selectedEntityId!;
    await state().patchEntity(id, { images: ['a.png', 'b.png'] });
    await state().setImageCaption(id, 'b.png', 'The key');
    let e = (await bibleRows.getEntity(id))!;
    expect([e.portraitImage, e.images]).toEqual(['a.png', [{ name: 'b.png', caption: 'The key' }]]);
    await state().patchEntity(id, { images: [...e.images!, { name: 'c.png', caption: '' }] });
    await state().clearPortrait(id);
    e = (await bibleRows.getEntity(id))!;
    expect([portraitName(e), galleryImages(e).map((g) => g.name)]).toEqual(['b.png', ['c.png']]);
  });
});

describe('renaming and deleting everywhere', () => {
  it('counts and rewrites only document scenes, by exact text', async () => {
    const { projectId, hale, third } = await book();
    expect(await countMentions(projectId, hale)).toEqual(new Map([['Smith', 2], ['Hale', 1]]));
    expect(await rewriteMentions(projectId, hale, { renames: new Map([['Hale', 'Hale']]) })).toBe(0);
    expect((await repo.getScene(third))!.content).toBe('Smith, in plain text ' + hale);
  });

  it('renames the linked text, relabels the tabs, and undo brings back only scenes not changed since', async () => {
    const { hale, first, second } = await book();
    state().openTab({ id: `entity:${hale}`, label: 'Hale', kind: 'entity', entityId: hale });
    const n = await state().renameEntityEverywhere(hale, { name: 'Hale', aliases: ['Smyth'], renames: new Map([['Smith', 'Smyth']]), removed: [] });
    expect(n).toBe(2);
    expect(mentionTexts(await sceneText(first), hale)).toEqual(['Smyth', 'Hale']);
    expect(state().entities.find((e) => e.id === hale)!.aliases).toEqual(['Smyth']);
    expect(state().tabs.find((t) => t.entityId === hale)!.label).toBe('Hale');

    // The writer works on after the rename: one scene and the entry's role change.
    const newer = stored(plain('Later '), mention('Smyth', hale), plain(' left for good.'));
    await repo.updateScene(second, { content: newer });
    await state().patchEntity(hale, { role: 'Captain' });
    await state().undo();
    expect(mentionTexts(await sceneText(first), hale)).toEqual(['Smith', 'Hale']);
    expect((await repo.getScene(second))!.content).toBe(newer);
    const back = (await bibleRows.getEntity(hale))!;
    expect([back.aliases, back.role]).toEqual([['Smith'], 'Captain']);
  });

  it('writes the open editor’s waiting save before it rewrites', async () => {
    const { hale, second } = await book();
    unregister = registerPendingWrite(() => repo.updateScene(second, { content: stored(mention('Smith', hale), plain(' typed just now')) }), 'editor');
    await state().renameEntityEverywhere(hale, { name: 'Hale', aliases: ['Smyth'], renames: new Map([['Smith', 'Smyth']]), removed: [] });
    const doc = await sceneText(second);
    expect(mentionTexts(doc, hale)).toEqual(['Smyth']);
  });

  it('unlinks a deleted entry, and undo brings it and its links back but not what others held towards it', async () => {
    const { projectId, hale, first, second } = await book();
    await bibleRows.createEntity(projectId, 'character', 'Ann');
    await state().load();
    const ann = state().entities.find((e) => e.name === 'Ann')!.id;
    await state().addRelation(ann, hale, 'friend', 'friend', '');
    state().selectEntity(hale);
    state().openTab({ id: `entity:${hale}`, label: 'Hale', kind: 'entity', entityId: hale });
    expect(await state().deleteEntityEverywhere(hale)).toBe(2);
    expect(mentionTexts(await sceneText(first), hale)).toEqual([]);
    expect((await sceneText(second)).content![0].content).toEqual([plain('Later '), plain('Smith'), plain(' left.')]);
    expect([state().selectedEntityId, state().tabs.some((t) => t.entityId === hale)]).toEqual([null, false]);
    expect(state().entities.find((e) => e.id === ann)!.relationships).toEqual([]);
    await state().undo();
    expect(state().entities.map((e) => e.name)).toEqual(['Ann', 'Hale']);
    expect(mentionTexts(await sceneText(second), hale)).toEqual(['Smith']);
    expect(state().entities.find((e) => e.id === ann)!.relationships).toEqual([]);
  });
});
