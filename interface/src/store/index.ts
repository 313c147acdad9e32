// The application's store, reached only through this module so views never import Zustand. The one
// instance is made here, empty; the composition (`app/`) fills it with the state and actions at start-up.
import { useStore } from 'zustand';
import { createStore } from 'zustand/vanilla';
import type { AppState, AppStore } from './state';

export const appStore: AppStore = createStore<AppState>()(() => ({}) as AppState);

/** Subscribes a view to one field or one derived value of the store. */
export function useApp<T>(selector: (state: AppState) => T): T {
  return useStore(appStore, selector);
}

export const getApp = () => appStore.getState();

export type { AppData, AppState, AppStore, Tab, UndoEntry, Sprint } from './state';
export * from './selectors';
// The preferences kept in the page's storage, for views and features outside the store's own slices.
export {
  defaultAppearance,
  entityColourNames,
  prefKey,
  readAppearance,
  readJsonPref,
  readProjectPaths,
  writeAppearance,
  writeJsonPref,
  type Appearance,
  type EntityColour,
  type Palette,
} from './prefs';
