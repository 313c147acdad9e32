// The store's actions for searching: the query, showing a match, and replacing across the project or
// one match at a time.
import { flushPendingWrites } from '../db/pending';
import type { Id } from '../db/types';
import type { SliceKit } from '../store/kit';
import type { Replacement } from './replace';
import { replaceOffPage, restoreOffPage, unchangedOffPage } from './replaceOffPage';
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

export interface SearchActions {
  setSearchQuery(v: string): void;
  setSearchOption(option: 'caseSensitive' | 'wholeWord', value: boolean): void;
  focusMatch(sceneId: Id, index: number): void;
  focusMatterMatch(matterId: Id, index: number): void;
}

/** The search box's query and options, and showing one match in its document. */
export function searchActions({ get, set }: SliceKit): SearchActions {
  return {
    setSearchQuery: (searchQuery) => set({ searchQuery, activeMatch: null }),
    setSearchOption: (option, value) =>
      set(option === 'caseSensitive' ? { searchCaseSensitive: value } : { searchWholeWord: value }),

    focusMatch(sceneId, index) {
      get().selectScene(sceneId);
      set({ selectedMatterId: null, activeMatch: { documentId: sceneId, index, nonce: Date.now() } });
    },

    focusMatterMatch(matterId, index) {
      get().selectMatter(matterId);
      set({ activeMatch: { documentId: matterId, index, nonce: Date.now() } });
    },
  };
}

export function replaceActions({ get, commitRows, undoable }: SliceKit): ReplaceActions {
  return {
    async replaceAcross(pattern, replacement, options, scope) {
      const projectId = get().currentProjectId;
      if (!projectId || !get().manuscript) return { places: 0, occurrences: 0 };
      await flushPendingWrites('editor');
      const { places, occurrences, touched, scope: changedScope, before, written, rows } = await replaceOffPage(projectId, pattern, replacement, options, scope);
      await commitRows(touched, rows);
      if (places > 0) {
        const n = occurrences;
        // What the replace wrote is known: undo compares the rows with it, field by field, instead of
        // reading them back now and serialising both sides.
        get().pushUndo({
          label: `replacing ${n} ${n === 1 ? 'match' : 'matches'}`,
          apply: () => restoreOffPage(before),
          unchanged: () => unchangedOffPage(projectId, changedScope, written),
          touches: touched,
        });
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
