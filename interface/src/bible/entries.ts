// The story bible's entry types and the pure readers of entries: names, searching, pictures and
// relationships as an entry's page and card show them.
import type { EntityImage, EntityRow, EntityType, Id, ManuscriptTree, SceneRow } from '../db/types';
import { mentionedEntityIds } from '../db/text';
import { entityTypes as typeTable } from './rows';

export interface EntryTypeInfo {
  type: EntityType;
  rail: string;
  singular: string;
  plural: string;
  /** Width over height of the portrait frame. */
  frame: number;
}

/** The five types, in the order in which types are listed everywhere. */
export const entryTypes: EntryTypeInfo[] = [
  { type: 'character', rail: 'characters', singular: 'Character', plural: 'Characters', frame: 2 / 3 },
  { type: 'location', rail: 'locations', singular: 'Location', plural: 'Locations', frame: 3 / 2 },
  { type: 'item', rail: 'items', singular: 'Item', plural: 'Items', frame: 1 },
  { type: 'faction', rail: 'factions', singular: 'Faction', plural: 'Factions', frame: 1 },
  { type: 'lore', rail: 'lore', singular: 'Lore', plural: 'Lore', frame: 1 },
];

export const typeInfo = (type: EntityType): EntryTypeInfo => entryTypes.find((t) => t.type === type) ?? entryTypes[0];
export const typeOfRail = (rail: string): EntityType | undefined => entryTypes.find((t) => t.rail === rail)?.type;

/** The seeded fields of a new entry, as (group, label) pairs in order. */
export function entityFieldTemplates(type: EntityType): { group: string; label: string }[] {
  return typeTable[type].fields.flatMap(([group, labels]) => labels.map((label) => ({ group, label })));
}

const fold = (s: string) => s.trim().toLowerCase();

/**
 * "New character", or the same followed by the smallest free number from 2; names of entries of every
 * type count, compared trimmed and without regard to case.
 */
export function uniqueEntityName(names: string[], type: EntityType): string {
  const base = `New ${typeInfo(type).singular.toLowerCase()}`;
  const taken = new Set(names.map(fold));
  if (!taken.has(fold(base))) return base;
  for (let n = 2; ; n++) if (!taken.has(fold(`${base} ${n}`))) return `${base} ${n}`;
}

export const MAX_FOUND = 8;

/** Entries whose name, or else one of whose aliases, contains the query; at most eight, in list order. */
export function findEntries(entries: EntityRow[], query: string): { entry: EntityRow; label: string }[] {
  const q = fold(query);
  const out: { entry: EntityRow; label: string }[] = [];
  for (const entry of entries) {
    if (out.length >= MAX_FOUND) break;
    if (q === '' || entry.name.toLowerCase().includes(q)) out.push({ entry, label: entry.name });
    else {
      const alias = entry.aliases.find((a) => a.toLowerCase().includes(q));
      if (alias !== undefined) out.push({ entry, label: alias });
    }
  }
  return out;
}

/** The first other entry that uses the text as its name or one of its aliases. */
export function findNameClash(entries: EntityRow[], text: string, skipId: Id | null): EntityRow | undefined {
  const t = fold(text);
  if (t === '') return undefined;
  return entries.find((e) => e.id !== skipId && (fold(e.name) === t || e.aliases.some((a) => fold(a) === t)));
}

/** The scenes, in book order, that carry a mention of the entry. */
export function scenesMentioning(tree: ManuscriptTree | null | undefined, id: Id): SceneRow[] {
  if (!tree) return [];
  const out: SceneRow[] = [];
  for (const part of tree.parts)
    for (const chapter of part.chapters)
      for (const scene of chapter.scenes) if (scene.content.includes(id) && mentionedEntityIds(scene.content).includes(id)) out.push(scene);
  return out;
}

// ---- pictures ----

export const imageEntry = (stored: EntityImage): { name: string; caption: string } =>
  typeof stored === 'string' ? { name: stored, caption: '' } : { name: String(stored?.name ?? ''), caption: String(stored?.caption ?? '') };

/** The portrait: the stored one, else the first gallery picture. */
export function portraitName(entry: Pick<EntityRow, 'portraitImage' | 'images'>): string | undefined {
  if (entry.portraitImage) return entry.portraitImage;
  const first = entry.images?.[0];
  return first === undefined ? undefined : imageEntry(first).name || undefined;
}

/** The gallery: every picture when a portrait is stored, else all but the first, which serves as portrait. */
export function galleryImages(entry: Pick<EntityRow, 'portraitImage' | 'images'>): { name: string; caption: string }[] {
  const all = (entry.images ?? []).map(imageEntry);
  return entry.portraitImage ? all : all.slice(1);
}

/** The two letters shown where there is no portrait. */
export const initials = (name: string) => [...name.trim()].slice(0, 2).join('').toUpperCase();

// ---- relationships ----

export interface RelationshipRow {
  id: Id;
  ownerId: Id;
  otherId: Id;
  otherName: string;
  label: string;
  note: string;
  mirrored: boolean;
}

export const personPairs: [string, string][] = [
  ['spouse', 'spouse'],
  ['sibling', 'sibling'],
  ['cousin', 'cousin'],
  ['friend', 'friend'],
  ['parent', 'child'],
  ['child', 'parent'],
  ['mentor', 'student'],
  ['rival', 'rival'],
  ['enemy', 'enemy'],
  ['ally', 'ally'],
  ['creditor', 'debtor'],
  ['employer', 'employee'],
];

export const placePairs: [string, string][] = [
  ['hometown', ''],
  ['home', ''],
  ['workplace', ''],
  ['birthplace', ''],
  ['stronghold', ''],
  ['possession', ''],
];

export const isPlaceOrThing = (type: EntityType) => type === 'location' || type === 'item' || type === 'lore';

export const entityName = (entries: EntityRow[], id: Id) => entries.find((e) => e.id === id)?.name ?? 'Missing';

/** The relationships an entry holds, and those others hold towards it read from its side, by the other's name. */
export function relationshipRows(entries: EntityRow[], id: Id): RelationshipRow[] {
  const rows: RelationshipRow[] = [];
  const me = entries.find((e) => e.id === id);
  for (const r of me?.relationships ?? []) {
    rows.push({ id: r.id, ownerId: id, otherId: r.targetId, otherName: entityName(entries, r.targetId), label: r.label, note: r.note, mirrored: false });
  }
  for (const other of entries) {
    if (other.id === id) continue;
    for (const r of other.relationships) {
      if (r.targetId !== id) continue;
      const label = r.inverseLabel.trim() !== '' ? r.inverseLabel : r.label;
      rows.push({ id: r.id, ownerId: other.id, otherId: other.id, otherName: other.name, label, note: r.note, mirrored: true });
    }
  }
  // Array sort is stable, so rows with equal names keep their order.
  return rows.sort((a, b) => a.otherName.localeCompare(b.otherName));
}

/** The relationship between a and b in either direction, as its owner and id. */
export function existingRelationship(entries: EntityRow[], a: Id, b: Id): { ownerId: Id; relationshipId: Id } | undefined {
  for (const e of entries) {
    if (e.id !== a && e.id !== b) continue;
    const other = e.id === a ? b : a;
    const r = e.relationships.find((x) => x.targetId === other);
    if (r) return { ownerId: e.id, relationshipId: r.id };
  }
  return undefined;
}
