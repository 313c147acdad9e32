// The project's notes: their table's reads and writes.
import { database } from '../db/database';
import { applyPatch, byOrder, deleteSnapshotsOf, getNote, nextOf, reorderWithin } from '../db/repository';
import { restoreAll, restoreNote } from '../db/restore';
import { newId } from '../db/text';
import type { Id, NoteRow } from '../db/types';

export { getNote };

const now = () => Date.now();

export async function listNotes(projectId: Id): Promise<NoteRow[]> {
  return byOrder(restoreAll(await database().notes.where('projectId').equals(projectId).toArray(), restoreNote));
}

export async function createNote(projectId: Id, title = 'New note'): Promise<Id> {
  const db = database();
  const id = newId();
  await db.transaction('rw', db.notes, async () => {
    const order = nextOf(await db.notes.where('projectId').equals(projectId).toArray());
    await db.notes.add({ id, projectId, title, content: '', order, updatedAt: now() });
  });
  return id;
}

export async function updateNote(id: Id, patch: Partial<NoteRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.notes, async () => {
    const row = await db.notes.get(id);
    if (row) await db.notes.put(applyPatch(row, { ...patch, updatedAt: now() }));
  });
}

export const putNote = async (row: NoteRow) => void (await database().notes.put(row));

export async function deleteNote(id: Id): Promise<void> {
  await database().notes.delete(id);
  await deleteSnapshotsOf(id);
}

export async function reorderNote(id: Id, index: number): Promise<void> {
  const db = database();
  const row = await db.notes.get(id);
  if (!row) return;
  await reorderWithin(db.notes, 'projectId', id, row.projectId, index, (p) =>
    db.notes.where('projectId').equals(p as string).toArray(),
  );
}
