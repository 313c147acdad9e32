// Each time the current project changes (start-up, switching, opening, closing) it takes up its
// remembered folder; on the desktop a folder that no longer holds project.json is forgotten and the
// writer is told, and one that does has its pictures brought into agreement a little later.
import { useSyncExternalStore } from 'react';
import { desktop, isDesktop } from '../desktop';
import type { Id } from '../db/types';
import { reconcilePictures } from '../pictures/store';
import { appStore } from '../store';
import { hasUnsavedChanges, rememberedFolder } from './folder';
import { PROJECT_JSON, joinPath } from './paths';

/** Pictures of a folder and of the database are brought into agreement this long after it opens. */
export const RECONCILE_DELAY_MS = 5000;

export interface MissingFolder {
  path: string;
  projectId: Id;
}

let missing: MissingFolder | null = null;
const listeners = new Set<() => void>();

function setMissing(next: MissingFolder | null) {
  missing = next;
  for (const l of listeners) l();
}

/** The folder the missing-folder dialog is about, or null. */
export function useMissingFolder(): [MissingFolder | null, () => void] {
  const value = useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    () => missing,
  );
  return [value, () => setMissing(null)];
}

/**
 * Sets the save state of a newly current project: its remembered folder, and unsaved only when its
 * rows changed after that folder was last written. Returns what stops the pending work.
 */
export function activateProject(projectId: Id | null): () => void {
  const folder = projectId ? rememberedFolder(projectId) : null;
  appStore.setState({ filePath: folder, dirty: !!folder && !!projectId && hasUnsavedChanges(projectId), lastSavedAt: null });
  setMissing(null);
  if (!isDesktop || !folder || !projectId) return () => {};
  let current = true;
  let reconcile: ReturnType<typeof setTimeout> | undefined;
  desktop.fs
    .exists(joinPath(folder, PROJECT_JSON))
    .catch(() => false)
    .then((there) => {
      if (!current) return;
      if (there) {
        reconcile = setTimeout(() => void reconcilePictures(projectId, folder), RECONCILE_DELAY_MS);
        return;
      }
      appStore.setState({ filePath: null, dirty: true });
      setMissing({ path: folder, projectId });
    });
  return () => {
    current = false;
    clearTimeout(reconcile);
  };
}

/** Runs the activation whenever the current project changes, from now on. */
export function followProjectActivation(): () => void {
  let stop = () => {};
  let active: Id | null | undefined;
  const check = (id: Id | null) => {
    if (id === active) return;
    active = id;
    stop();
    stop = activateProject(id);
  };
  const unsubscribe = appStore.subscribe((s) => check(s.currentProjectId));
  if (!appStore.getState().loading) check(appStore.getState().currentProjectId);
  return () => {
    unsubscribe();
    stop();
  };
}
