// The story bible's writes that reach past one entry: relationships, and renaming or deleting an entry
// together with the text linked to it in the scenes.
import { database } from '../db/database';
import { deleteEntity, listEntities, updateEntity } from './rows';
import { documentText, newId } from '../db/text';
import type { DocNode, EntityRow, EntityType, Id, Relationship } from '../db/types';
import { countWords } from '../db/words';
import { uniqueEntityName as freeName } from './entries';
import { mentionTexts, rewriteDocument, type RewriteOptions } from './mentions';

/** A free "New …" name for an entry of the type in the project. */
export async function uniqueEntityName(projectId: Id, type: EntityType): Promise<string> {
  return freeName((await listEntities(projectId)).map((e) => e.name), type);
}

// ---- relationships ----

async function withRelationships(ownerId: Id, change: (list: Relationship[]) => Relationship[]): Promise<void> {
  const owner = await database().entities.get(ownerId);
  if (owner) await updateEntity(ownerId, { relationships: change(owner.relationships ?? []) });
}

export function addRelationship(ownerId: Id, targetId: Id, label: string, inverseLabel: string, note: string): Promise<void> {
  return withRelationships(ownerId, (list) => [...list, { id: newId(), targetId, label, inverseLabel, note }]);
}

export function updateRelationship(ownerId: Id, relationshipId: Id, patch: Partial<Omit<Relationship, 'id'>>): Promise<void> {
  return withRelationships(ownerId, (list) => list.map((r) => (r.id === relationshipId ? { ...r, ...patch } : r)));
}

export function removeRelationship(ownerId: Id, relationshipId: Id): Promise<void> {
  return withRelationships(ownerId, (list) => list.filter((r) => r.id !== relationshipId));
}

// ---- mentions across the manuscript ----

/** The stored document of a scene, or nothing when the content is not document JSON. */
function sceneDocument(content: string): DocNode | undefined {
  if (!content.trimStart().startsWith('{')) return undefined;
  try {
    const doc: unknown = JSON.parse(content);
    return doc && typeof doc === 'object' && !Array.isArray(doc) ? (doc as DocNode) : undefined;
  } catch {
    return undefined;
  }
}

/** Uses of each mention text of the entry, over every scene of the project. */
export async function countMentions(projectId: Id, entryId: Id): Promise<Map<string, number>> {
  const counts = new Map<string, number>();
  const scenes = await database().scenes.where('projectId').equals(projectId).toArray();
  for (const scene of scenes) {
    if (typeof scene.content !== 'string' || !scene.content.includes(entryId)) continue;
    const doc = sceneDocument(scene.content);
    if (!doc) continue;
    for (const text of mentionTexts(doc, entryId)) counts.set(text, (counts.get(text) ?? 0) + 1);
  }
  return counts;
}

/** One scene written by a rewrite: its text before and the text the rewrite left. */
export interface RewrittenScene {
  id: Id;
  before: { content: string; wordCount: number };
  after: string;
}

/** Rewrites the entry's mentions in every scene; gives the scenes it changed. */
export async function rewriteMentionScenes(projectId: Id, entryId: Id, options: RewriteOptions): Promise<RewrittenScene[]> {
  const db = database();
  const scenes = await db.scenes.where('projectId').equals(projectId).toArray();
  const changed: RewrittenScene[] = [];
  for (const scene of scenes) {
    if (typeof scene.content !== 'string' || !scene.content.includes(entryId)) continue;
    const doc = sceneDocument(scene.content);
    if (!doc) continue;
    const result = rewriteDocument(doc, entryId, options);
    if (!result.changed) continue;
    const content = JSON.stringify(result.doc);
    await db.scenes.update(scene.id, { content, wordCount: countWords(documentText(result.doc)), updatedAt: Date.now() });
    changed.push({ id: scene.id, before: { content: scene.content, wordCount: scene.wordCount }, after: content });
  }
  return changed;
}

export async function rewriteMentions(projectId: Id, entryId: Id, options: RewriteOptions): Promise<number> {
  return (await rewriteMentionScenes(projectId, entryId, options)).length;
}

export interface NameChange {
  name: string;
  aliases: string[];
  /** Old mention text to new text. */
  renames: Map<string, string>;
  /** Texts whose mentions are unlinked. */
  removed: string[];
}

export async function renameEverywhereScenes(projectId: Id, entryId: Id, change: NameChange): Promise<RewrittenScene[]> {
  const scenes = await rewriteMentionScenes(projectId, entryId, { renames: change.renames, unlink: new Set(change.removed) });
  await updateEntity(entryId, { name: change.name, aliases: change.aliases });
  return scenes;
}

export async function renameEverywhere(projectId: Id, entryId: Id, change: NameChange): Promise<number> {
  return (await renameEverywhereScenes(projectId, entryId, change)).length;
}

export async function deleteEverywhereScenes(projectId: Id, entryId: Id): Promise<RewrittenScene[]> {
  const scenes = await rewriteMentionScenes(projectId, entryId, { unlinkAll: true });
  await deleteEntity(entryId);
  return scenes;
}

export async function deleteEverywhere(projectId: Id, entryId: Id): Promise<number> {
  return (await deleteEverywhereScenes(projectId, entryId)).length;
}

/**
 * Puts back the text of the scenes a rewrite changed, each only while it still holds what the rewrite
 * wrote: a scene the writer has typed into since keeps the newer text. Gives the number left as they are.
 */
export async function restoreRewrittenScenes(list: RewrittenScene[]): Promise<number> {
  const db = database();
  let kept = 0;
  await db.transaction('rw', db.scenes, async () => {
    for (const scene of list) {
      const row = await db.scenes.get(scene.id);
      if (!row) continue;
      if (row.content !== scene.after) {
        kept++;
        continue;
      }
      await db.scenes.update(scene.id, { ...scene.before, updatedAt: Date.now() });
    }
  });
  return kept;
}

/**
 * Undo of a rename: the name and aliases the entry had, leaving whatever else was edited since.
 * Undo of a deletion: the entry as it was, unless a row with its id has come back meanwhile.
 */
export async function restoreEntry(before: EntityRow, deleted: boolean): Promise<void> {
  const db = database();
  await db.transaction('rw', db.entities, async () => {
    const row = await db.entities.get(before.id);
    if (row) await db.entities.put({ ...row, name: before.name, aliases: before.aliases, updatedAt: Date.now() });
    else if (deleted) await db.entities.put(before);
  });
}
