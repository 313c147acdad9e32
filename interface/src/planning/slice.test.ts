import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import Dexie from 'dexie';
import { closeDatabase, DATABASE_NAME } from '../db/database';
import * as repo from '../db/repository';
import { createAppStore, type AppStore } from '../store/appStore';
import { allScenes } from '../store/selectors';

class MemoryStorage {
  private map = new Map<string, string>();
  getItem = (k: string) => this.map.get(k) ?? null;
  setItem = (k: string, v: string) => void this.map.set(k, String(v));
  removeItem = (k: string) => void this.map.delete(k);
  clear = () => this.map.clear();
}

let store: AppStore;
const state = () => store.getState();

beforeEach(async () => {
  vi.stubGlobal('localStorage', new MemoryStorage());
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
  store = createAppStore();
  await state().newProject('Book');
  await state().addScene(state().manuscript!.parts[0].chapters[0].id);
  await state().addScene(state().manuscript!.parts[0].chapters[0].id);
});
afterEach(() => {
  vi.unstubAllGlobals();
  closeDatabase();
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
