import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import * as repo from '../db/repository';
import { freshStore } from '../app/testing';
import { allScenes } from '../store/selectors';

const { state } = freshStore();
beforeEach(async () => {
  await state().newProject('Book');
  await state().addScene(state().manuscript!.parts[0].chapters[0].id);
  await state().addScene(state().manuscript!.parts[0].chapters[0].id);
});

describe('scene field actions', () => {
  it('saves definitions normalised, stores values as typed, and removes blank ones', async () => {
    await state().saveSceneFieldDef({ id: 'day', label: '  ', type: 'list', options: [' Day 1 ', ''] });
    expect(state().manuscript!.sceneFields).toEqual([{ id: 'day', label: 'Untitled field', type: 'list', options: ['Day 1'] }]);
    await state().saveSceneFieldDef({ id: 'day', label: 'Day', type: 'text', options: ['x'] });
    expect(state().manuscript!.sceneFields).toEqual([{ id: 'day', label: 'Day', type: 'text' }]);

    const [a] = allScenes(state().manuscript);
    await state().setSceneField(a.id, 'day', ' Day 3 ');
    expect((await repo.getScene(a.id))!.fields).toEqual({ day: ' Day 3 ' });
    await state().setSceneField(a.id, 'day', '   ');
    expect((await repo.getScene(a.id))!.fields).toEqual({});
    expect(state().dirty).toBe(true);
  });

  it('deleting a field removes its value from the scenes that held one and touches no other', async () => {
    await state().saveSceneFieldDef({ id: 'day', label: 'Day', type: 'text' });
    await state().saveSceneFieldDef({ id: 'plot', label: 'Plot', type: 'text' });
    const [a, b, c] = allScenes(state().manuscript);
    await state().setSceneField(a.id, 'day', 'Day 1');
    await state().setSceneField(a.id, 'plot', 'A');
    await state().setSceneField(b.id, 'day', 'Day 2');
    const untouched = (await repo.getScene(c.id))!.updatedAt;
    await new Promise((r) => setTimeout(r, 5));
    await state().removeSceneFieldDef('day');
    expect(state().manuscript!.sceneFields!.map((f) => f.id)).toEqual(['plot']);
    expect((await repo.getScene(a.id))!.fields).toEqual({ plot: 'A' });
    expect((await repo.getScene(b.id))!.fields).toEqual({});
    expect((await repo.getScene(c.id))!.updatedAt).toBe(untouched);
  });
});
