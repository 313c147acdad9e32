// The timeline's events: their table's reads and writes.
import { database } from '../db/database';
import { applyPatch, byOrder, reorderWithin } from '../db/repository';
import { restoreAll, restoreEvent } from '../db/restore';
import { newId } from '../db/text';
import type { EventRow, Id } from '../db/types';
import type { TextKind } from '../db/unsent';

const now = () => Date.now();

export async function listEvents(projectId: Id): Promise<EventRow[]> {
  return byOrder(restoreAll(await database().events.where('projectId').equals(projectId).toArray(), restoreEvent));
}

export async function createEvent(projectId: Id, fields: Partial<EventRow> = {}, after?: Id): Promise<Id> {
  const db = database();
  const row: EventRow = {
    id: newId(),
    projectId,
    title: 'New event',
    whenLabel: '',
    description: '',
    entityIds: [],
    order: 0,
    updatedAt: now(),
    ...fields,
  };
  row.id = fields.id ?? row.id;
  await db.transaction('rw', db.events, async () => {
    const list = byOrder(await db.events.where('projectId').equals(projectId).toArray());
    const at = after === undefined ? list.length : list.findIndex((e) => e.id === after) + 1;
    list.splice(at, 0, row);
    await db.events.bulkPut(list.map((e, order) => ({ ...e, order })));
  });
  return row.id;
}

export async function updateEvent(id: Id, patch: Partial<EventRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.events, async () => {
    const row = await db.events.get(id);
    if (row) await db.events.put(applyPatch(row, { ...patch, updatedAt: now() }));
  });
}

export const getEvent = (id: Id) => database().events.get(id);
export const putEvent = async (row: EventRow) => void (await database().events.put(row));
export const deleteEvent = async (id: Id) => database().events.delete(id);

export async function reorderEvent(id: Id, index: number): Promise<void> {
  const db = database();
  const row = await db.events.get(id);
  if (!row) return;
  await reorderWithin(db.events, 'projectId', id, row.projectId, index, (p) =>
    db.events.where('projectId').equals(p as string).toArray(),
  );
}

/** An event's texts as its live fields store them. */
const eventTextKeys = ['title', 'whenLabel', 'description'] as const;
const isEventText = (key: string): key is (typeof eventTextKeys)[number] => (eventTextKeys as readonly string[]).includes(key);
export const eventTexts: TextKind = {
  read: async (id, key) => (isEventText(key) ? (await getEvent(id))?.[key] : undefined),
  write: async (id, key, text) => {
    if (isEventText(key)) await updateEvent(id, { [key]: text });
  },
};
