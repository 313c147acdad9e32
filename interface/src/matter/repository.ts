// Front and back matter pages: their table's reads and writes.
import { database } from '../db/database';
import { applyPatch, byOrder, deleteSnapshotsOf, getMatter, nextOf, reorderWithin } from '../db/repository';
import { restoreAll, restoreMatter } from '../db/restore';
import { matterKind, newId } from '../db/text';
import type { Id, MatterPosition, MatterRow } from '../db/types';

export { getMatter };

const now = () => Date.now();

export async function listMatter(projectId: Id): Promise<MatterRow[]> {
  return byOrder(restoreAll(await database().matter.where('projectId').equals(projectId).toArray(), restoreMatter));
}

export async function createMatter(projectId: Id, position: MatterPosition, title: string, content = ''): Promise<Id> {
  const db = database();
  const id = newId();
  await db.transaction('rw', db.matter, async () => {
    const same = (await db.matter.where('projectId').equals(projectId).toArray()).filter((m) => m.position === position);
    const row: MatterRow = {
      id,
      projectId,
      position,
      title,
      content,
      order: nextOf(same),
      included: true,
      updatedAt: now(),
    };
    const kind = matterKind({ title });
    if (kind) row.kind = kind;
    await db.matter.add(row);
  });
  return id;
}

export async function updateMatter(id: Id, patch: Partial<MatterRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.matter, async () => {
    const row = await db.matter.get(id);
    if (row) await db.matter.put(applyPatch(row, { ...patch, updatedAt: now() }));
  });
}

export async function deleteMatter(id: Id): Promise<void> {
  await database().matter.delete(id);
  await deleteSnapshotsOf(id);
}

export const putMatter = async (row: MatterRow) => void (await database().matter.put(row));

export async function reorderMatter(id: Id, position: MatterPosition, index: number): Promise<void> {
  const db = database();
  await reorderWithin(db.matter, 'position', id, position, index, async (p, moved) =>
    (await db.matter.where('projectId').equals(moved.projectId).toArray()).filter((m) => m.position === p),
    false,
  );
}
