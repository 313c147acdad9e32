// The store's actions for the project's notes.
import * as repo from './repository';
import type { Id, NoteRow } from '../db/types';
import { rowActions, type SliceKit } from '../store/kit';

export interface NoteActions {
  addNote(): Promise<void>;
  patchNote(id: Id, patch: Partial<NoteRow>): Promise<void>;
  removeNote(id: Id): Promise<void>;
  moveNote(id: Id, index: number): Promise<void>;
}

const table = { get: repo.getNote, put: repo.putNote, update: repo.updateNote, remove: repo.deleteNote };

export function noteActions(kit: SliceKit): NoteActions {
  const rows = rowActions<NoteRow>(kit, table, 'notes', 'selectedNoteId');
  const { get, closeCopiesTab } = kit;
  return {
    async addNote() {
      const projectId = get().currentProjectId;
      if (!projectId) return;
      await rows.add(() => repo.createNote(projectId), 'new note', (id) => ({ selectedNoteId: id, ...closeCopiesTab() }));
    },
    patchNote: rows.patch,
    removeNote: rows.remove,
    moveNote: (id, index) => rows.move(() => repo.reorderNote(id, index)),
  };
}
