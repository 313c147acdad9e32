// The store's actions for replacing across the project or one match at a time.
import { flushPendingWrites } from '../db/pending';
import type { Id } from '../db/types';
import type { SliceKit } from '../store/kit';
import type { Replacement } from './replace';
import * as repo from './repository';

export interface ReplaceActions {
  replaceAcross(
    pattern: RegExp,
    replacement: Replacement,
    options: repo.ReplaceOptions,
    scope?: repo.ReplaceScope,
  ): Promise<{ places: number; occurrences: number }>;
  replaceOne(id: Id, pattern: RegExp, replacement: string, match: number): Promise<boolean>;
}

export function replaceActions({ get, commitRows, undoable }: SliceKit): ReplaceActions {
  return {
    async replaceAcross(pattern, replacement, options, scope) {
      const projectId = get().currentProjectId;
      if (!projectId || !get().manuscript) return { places: 0, occurrences: 0 };
      await flushPendingWrites('editor');
      const { places, occurrences, changed } = await repo.replaceInRows(projectId, pattern, replacement, options, scope);
      const touched = repo.touchedBy(changed);
      await commitRows(touched);
      if (places > 0) {
        const n = occurrences;
        const changedScope = repo.scopeOf(changed);
        await undoable(
          `replacing ${n} ${n === 1 ? 'match' : 'matches'}`,
          () => repo.restoreReplaceScope(changed),
          () => repo.captureReplaceScope(projectId, changedScope),
          touched,
        );
      }
      return { places, occurrences };
    },

    async replaceOne(id, pattern, replacement, match) {
      const projectId = get().currentProjectId;
      if (!projectId) return false;
      await flushPendingWrites('editor');
      const scope: repo.ReplaceScope = { scenes: new Set([id]), matter: new Set([id]), chapters: new Set(), parts: new Set() };
      const before = await repo.captureReplaceScope(projectId, scope);
      if (!(await repo.replaceMatchInRow(id, pattern, replacement, match))) return false;
      const touched = repo.touchedBy(before);
      await commitRows(touched);
      await undoable('replacing a match', () => repo.restoreReplaceScope(before), () => repo.captureReplaceScope(projectId, scope), touched);
      return true;
    },
  };
}
