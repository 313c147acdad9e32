// The story bible's table: its entries, the wording of their types and the fields a new entry starts with.
import { database } from '../db/database';
import { applyPatch } from '../db/repository';
import { restoreAll, restoreEntity } from '../db/restore';
import { newId } from '../db/text';
import type { EntityField, EntityRow, EntityType, Id } from '../db/types';

const now = () => Date.now();

export const entityTypes: Record<EntityType, { singular: string; plural: string; fields: [string, string[]][] }> = {
  character: { singular: 'Character', plural: 'Characters', fields: [['Basics', ['Age', 'Occupation']], ['Appearance', ['Build', 'Notable feature']]] },
  location: { singular: 'Location', plural: 'Locations', fields: [['Details', ['Region', 'Population', 'Ruled by']], ['Atmosphere', ['Feels like', 'Sounds and smells']]] },
  item: { singular: 'Item', plural: 'Items', fields: [['Details', ['Owner', 'Origin', 'Appearance']], ['Story', ['Significance']]] },
  faction: { singular: 'Faction', plural: 'Factions', fields: [['Details', ['Led by', 'Seat of power', 'Size']], ['Story', ['Goal', 'Opposes']]] },
  lore: { singular: 'Lore', plural: 'Lore', fields: [['Details', ['Kind', 'Known by']], ['Story', ['Why it matters']]] },
};

export async function listEntities(projectId: Id): Promise<EntityRow[]> {
  const rows = restoreAll(await database().entities.where('projectId').equals(projectId).toArray(), restoreEntity);
  return rows.sort((a, b) => a.name.localeCompare(b.name));
}

export async function uniqueEntityName(projectId: Id, base: string): Promise<string> {
  const taken = new Set((await listEntities(projectId)).map((e) => e.name.trim().toLowerCase()));
  if (!taken.has(base.trim().toLowerCase())) return base;
  for (let n = 2; ; n++) if (!taken.has(`${base} ${n}`.toLowerCase())) return `${base} ${n}`;
}

export async function createEntity(projectId: Id, type: EntityType, name?: string): Promise<Id> {
  const t = now();
  const fields: EntityField[] = entityTypes[type].fields.flatMap(([group, labels]) =>
    labels.map((label) => ({ id: newId(), group, label, value: '' })),
  );
  const row: EntityRow = {
    id: newId(),
    projectId,
    type,
    name: name ?? (await uniqueEntityName(projectId, `New ${entityTypes[type].singular.toLowerCase()}`)),
    aliases: [],
    role: '',
    summary: '',
    fields,
    relationships: [],
    order: t,
    createdAt: t,
    updatedAt: t,
  };
  await database().entities.add(row);
  return row.id;
}

export async function updateEntity(id: Id, patch: Partial<EntityRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.entities, async () => {
    const row = await db.entities.get(id);
    if (row) await db.entities.put(applyPatch(row, { ...patch, updatedAt: now() }));
  });
}

/**
 * Changes an entry from the stored row in one transaction, so quick changes to different parts of it
 * (two fields typed one after the other) never undo each other.
 */
export async function modifyEntity(id: Id, change: (row: EntityRow) => Partial<EntityRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.entities, async () => {
    const row = await db.entities.get(id);
    if (row) await db.entities.put(applyPatch(row, { ...change(row), updatedAt: now() }));
  });
}

export async function deleteEntity(id: Id): Promise<void> {
  const db = database();
  await db.transaction('rw', db.entities, async () => {
    await db.entities.delete(id);
    await db.entities.toCollection().modify((e) => {
      if (e.relationships?.some((r) => r.targetId === id)) e.relationships = e.relationships.filter((r) => r.targetId !== id);
    });
  });
}

export async function addEntityField(id: Id, group: string, label: string): Promise<void> {
  const row = await database().entities.get(id);
  if (row) await updateEntity(id, { fields: [...row.fields, { id: newId(), group, label, value: '' }] });
}

export const getEntity = (id: Id) => database().entities.get(id);

export const putEntity = async (row: EntityRow) => void (await database().entities.put(row));

export const deleteEntityRow = async (id: Id) => database().entities.delete(id);
