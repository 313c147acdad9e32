// The store's actions for the compile settings, remembered on this machine.
import type { Id } from '../db/types';
import { readJsonPref, writeJsonPref } from '../store/prefs';
import type { SliceKit } from '../store/kit';
import { normaliseCompileSettings, type CompileSettings } from './settings';

export interface CompileActions {
  setCompile(partial: Partial<CompileSettings>): void;
  toggleChapterIncluded(id: Id): void;
}

/** The compile settings this machine remembers; a damaged record takes the defaults. */
export const readCompile = (): CompileSettings => normaliseCompileSettings(readJsonPref('compile'));

export function compileActions({ get, set }: SliceKit): CompileActions {
  return {
    setCompile(partial) {
      const compile = { ...get().compile, ...partial };
      writeJsonPref('compile', compile);
      set({ compile });
    },

    toggleChapterIncluded(id) {
      const ids = get().compile.excludedChapterIds;
      get().setCompile({ excludedChapterIds: ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id] });
    },
  };
}
