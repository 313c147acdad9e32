// Test support: the app store over a fake IndexedDB, fresh for each test.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, vi } from 'vitest';
import Dexie from 'dexie';
import { closeDatabase, DATABASE_NAME } from '../db/database';
import type { AppStore } from '../store/state';
import { createAppStore } from './appStore';

/** localStorage kept in memory, one a test, so that no preference leaks from one test to the next. */
export class MemoryStorage {
  private map = new Map<string, string>();
  getItem = (k: string) => this.map.get(k) ?? null;
  setItem = (k: string, v: string) => void this.map.set(k, String(v));
  removeItem = (k: string) => void this.map.delete(k);
  clear = () => this.map.clear();
}

/**
 * Gives each test of the calling file (or describe block) a new app store over an emptied database and
 * an empty localStorage, and closes the database after it. `state()` is the current test's store state;
 * further set-up registered after this call runs once the store is there.
 */
export function freshStore() {
  let store: AppStore;
  beforeEach(async () => {
    vi.stubGlobal('localStorage', new MemoryStorage());
    closeDatabase();
    await Dexie.delete(DATABASE_NAME);
    store = createAppStore();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    closeDatabase();
  });
  return { state: () => store.getState(), store: () => store };
}
