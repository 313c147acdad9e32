// The store's actions for kept copies: keeping one by hand, and putting one back over its document.
import * as repo from '../db/repository';
import type { Id } from '../db/types';
import type { SliceKit } from '../store/kit';
import { getSnapshot, keepSnapshot, type SnapshotTarget } from './repository';
import { snapshotTarget } from './target';

export const KEPT_NOTICE = 'Snapshot kept.';
export const RESTORED_NOTICE = 'Restored. The version you replaced was kept.';
export const BEFORE_RESTORING = 'Before restoring';

export interface SnapshotActions {
  takeSnapshot(label?: string): Promise<void>;
  restoreSnapshot(copyId: Id): Promise<void>;
}

/** The target as the database holds it now, so a copy never misses a save made since the last reload. */
async function storedTarget(target: SnapshotTarget): Promise<SnapshotTarget | null> {
  const row =
    target.kind === 'scene' ? await repo.getScene(target.id) : target.kind === 'matter' ? await repo.getMatter(target.id) : await repo.getNote(target.id);
  return row ? { ...target, title: row.title, content: row.content } : null;
}

export function snapshotActions({ set, get }: SliceKit): SnapshotActions {
  return {
    async takeSnapshot(label = '') {
      const target = snapshotTarget(get());
      const projectId = get().currentProjectId;
      if (!target || !projectId) return;
      await keepSnapshot(projectId, (await storedTarget(target)) ?? target, label, false);
      set({ dirty: true, notice: KEPT_NOTICE });
    },

    async restoreSnapshot(copyId) {
      const copy = await getSnapshot(copyId);
      const inHand = snapshotTarget(get());
      if (!copy || !inHand || inHand.id !== copy.targetId) return;
      const target = await storedTarget(inHand);
      if (!target) return;
      const projectId = get().currentProjectId;
      // The present text is kept before anything replaces it; a failure here leaves the text as it was.
      if (projectId) await keepSnapshot(projectId, target, BEFORE_RESTORING, true);
      // Unsaved before the text is replaced, so a program killed in between never shows it as saved.
      set({ dirty: true });
      const app = get();
      if (target.kind === 'matter') await app.patchMatter(target.id, { content: copy.content });
      else if (target.kind === 'note') await app.patchNote(target.id, { content: copy.content });
      else await app.patchScene(target.id, { content: copy.content, wordCount: copy.wordCount });
      set({ dirty: true, notice: RESTORED_NOTICE });
    },
  };
}
