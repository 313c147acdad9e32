// The application's store, reached only through this module so views never import Zustand.
import { useStore } from 'zustand';
import { createAppStore, type AppState } from './appStore';

export const appStore = createAppStore();

/** Subscribes a view to one field or one derived value of the store. */
export function useApp<T>(selector: (state: AppState) => T): T {
  return useStore(appStore, selector);
}

export const getApp = () => appStore.getState();

// Pending style writes go out as soon as the page is hidden (the window closing or sent away).
if (typeof document !== 'undefined') {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') void appStore.getState().flushStyles();
  });
}

export type { AppState, AppStore, Tab, UndoEntry, Sprint } from './appStore';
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
