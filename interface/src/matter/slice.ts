// The store's actions for front and back matter.
import * as repo from './repository';
import { writeDocument } from '../db/text';
import type { Id, MatterPosition, MatterRow } from '../db/types';
import { rowActions, type SliceKit } from '../store/kit';
import { copyrightPageContent, matterKind } from './kinds';

export interface MatterActions {
  addMatter(position: MatterPosition, title: string, content?: string): Promise<void>;
  patchMatter(id: Id, patch: Partial<MatterRow>): Promise<void>;
  removeMatter(id: Id): Promise<void>;
  moveMatter(id: Id, position: MatterPosition, index: number): Promise<void>;
}

const table = { get: repo.getMatter, put: repo.putMatter, update: repo.updateMatter, remove: repo.deleteMatter };

export function matterActions(kit: SliceKit): MatterActions {
  const rows = rowActions<MatterRow>(kit, table, 'matter', 'selectedMatterId');
  const { get, closeCopiesTab } = kit;
  return {
    async addMatter(position, title, given) {
      const projectId = get().currentProjectId;
      if (!projectId) return;
      const project = get().projects.find((p) => p.id === projectId);
      const content =
        given ?? (matterKind({ title }) === 'copyright' && project ? writeDocument(copyrightPageContent(project, new Date().getFullYear())) : '');
      await rows.add(() => repo.createMatter(projectId, position, title, content), `adding ${title}`, (id) => ({ selectedMatterId: id, ...closeCopiesTab() }));
    },
    patchMatter: rows.patch,
    removeMatter: rows.remove,
    moveMatter: (id, position, index) => rows.move(() => repo.reorderMatter(id, position, index)),
  };
}
