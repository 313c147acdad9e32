// Kept copies of a scene's, matter page's or note's text: the repository side.
import { database } from '../db/database';
import { contentText, newId } from '../db/text';
import { countWords } from '../db/words';
import { restoreAll, restoreSnapshot } from '../db/restore';
import { deleteSnapshotsOf } from '../db/repository';
import type { Id, SnapshotKind, SnapshotRow } from '../db/types';

export { deleteSnapshotsOf };

/** What a copy is taken of: one document as it is stored. */
export interface SnapshotTarget {
  id: Id;
  title: string;
  content: string;
  kind: SnapshotKind;
}

/** Automatic copies kept per target; older ones go when a new one is kept. */
export const AUTO_COPIES_KEPT = 2;

/** "Copy N", N one above the largest number of the labels that read "Copy " and digits only. */
export function nextCopyLabel(labels: string[]): string {
  let largest = 0;
  for (const label of labels) {
    const m = /^Copy (\d+)$/u.exec(label.trim());
    if (m) largest = Math.max(largest, Number(m[1]));
  }
  return `Copy ${largest + 1}`;
}

export async function listSnapshots(targetId: Id): Promise<SnapshotRow[]> {
  const rows = restoreAll(await database().snapshots.where('targetId').equals(targetId).toArray(), restoreSnapshot);
  return rows.sort((a, b) => b.takenAt - a.takenAt);
}

export const copyWords = (content: string) => countWords(contentText(content));

export async function keepSnapshot(projectId: Id, target: SnapshotTarget, label = '', automatic = false): Promise<Id> {
  const db = database();
  const id = newId();
  const existing = await listSnapshots(target.id);
  const row: SnapshotRow = {
    id,
    projectId,
    targetId: target.id,
    targetKind: target.kind,
    targetTitle: target.title,
    label: label !== '' ? label : nextCopyLabel(existing.map((s) => s.label)),
    auto: automatic,
    content: target.content,
    wordCount: copyWords(target.content),
    // Each copy of a target is later than the one before, even within one millisecond, so "newest" is
    // always clear when old automatic copies are let go.
    takenAt: Math.max(Date.now(), (existing[0]?.takenAt ?? -1) + 1),
  };
  await db.snapshots.add(row);
  if (automatic) {
    const autos = (await listSnapshots(target.id)).filter((s) => s.auto);
    const stale = autos.slice(AUTO_COPIES_KEPT).map((s) => s.id);
    if (stale.length) await db.snapshots.bulkDelete(stale);
  }
  return id;
}

export const countSnapshots = (targetId: Id) => database().snapshots.where('targetId').equals(targetId).count();

export async function relabelSnapshot(id: Id, label: string): Promise<void> {
  await database().snapshots.update(id, { label });
}

export async function deleteSnapshot(id: Id): Promise<void> {
  await database().snapshots.delete(id);
}

export async function getSnapshot(id: Id): Promise<SnapshotRow | undefined> {
  return restoreSnapshot(await database().snapshots.get(id));
}
