// The store's actions for an imported book: written as a provisional project, then kept or discarded.
import * as repo from '../db/repository';
import { flushPendingWrites } from '../db/pending';
import type { Id } from '../db/types';
import type { SliceKit } from '../store/kit';
import type { ImportedManuscript } from './types';
import { writeProvisionalProject } from './write';

export interface ImportActions {
  setImportedFrom(v: string): void;
  setImportWarnings(v: string[]): void;
  /** Writes an imported book as a provisional project; its id, or null when nothing was written. */
  importManuscript(book: ImportedManuscript): Promise<Id | null>;
  discardImport(): Promise<void>;
  keepImport(): Promise<void>;
}

export function importActions({ get, set, commit }: SliceKit): ImportActions {
  return {
    setImportedFrom: (importedFrom) => set({ importedFrom }),
    setImportWarnings: (importWarnings) => set({ importWarnings }),

    async importManuscript(book) {
      await flushPendingWrites();
      const id = await writeProvisionalProject(book);
      set({ projects: await repo.listProjects() });
      return id;
    },

    async discardImport() {
      const project = get().projects.find((p) => p.id === get().currentProjectId);
      if (!project?.provisional) return;
      await get().removeProject(project.id);
      set({ notice: 'Import discarded.' });
    },

    async keepImport() {
      const id = get().currentProjectId;
      if (!id) return;
      await repo.updateProject(id, { provisional: false });
      await commit();
    },
  };
}
