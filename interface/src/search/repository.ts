// Replacing across the project: the rows a replacement reads and writes, and what undo puts back.
import { database } from '../db/database';
import { applyPatch, updateScene, type Touched, type TouchedRows } from '../db/repository';
import { restoreChapter, restoreMatter, restorePart, restoreScene } from '../db/restore';
import { updateMatter } from '../matter/repository';
import { documentText, writeDocument } from '../db/text';
import type { ChapterRow, DocNode, Id, MatterRow, PartRow, SceneRow } from '../db/types';
import { countWords } from '../db/words';
import { replaceInDocument, replaceInText, replaceNthInDocument, type Replacement } from './replace';

export interface ReplaceOptions {
  prose: boolean;
  titles: boolean;
  synopses: boolean;
}

export interface ReplaceScope {
  scenes?: Set<Id>;
  matter?: Set<Id>;
  chapters?: Set<Id>;
  parts?: Set<Id>;
}

async function inScope<T extends { id: Id }>(
  table: import('dexie').Table<T, string>,
  projectId: Id,
  ids: Set<Id> | undefined,
): Promise<T[]> {
  // A scope names a few rows: read those, not every row of the project.
  if (ids) {
    const rows = (await table.bulkGet([...ids])) as ((T & { projectId: Id }) | undefined)[];
    return rows.filter((r): r is T & { projectId: Id } => r !== undefined && r.projectId === projectId);
  }
  return table.where('projectId').equals(projectId).toArray();
}

function replaceProse(content: string, pattern: RegExp, replacement: Replacement): { content: string; count: number; doc?: DocNode } {
  if (!/^\s*\{/u.test(content)) return { content, count: 0 };
  let doc;
  try {
    doc = JSON.parse(content);
  } catch {
    return { content, count: 0 };
  }
  if (!doc || typeof doc !== 'object') return { content, count: 0 };
  const result = replaceInDocument(doc, pattern, replacement);
  return result.count > 0 ? { content: writeDocument(result.doc), count: result.count, doc: result.doc } : { content, count: 0 };
}

/**
 * Replaces through the rows in scope. Each table is read and written in one transaction (a read of
 * the rows, one write of those that changed), not a transaction per row. Returns what the changed
 * rows held before, for undo, and what they hold now, so undo can tell whether they changed since.
 */
export async function replaceInRows(
  projectId: Id,
  pattern: RegExp,
  replacement: Replacement,
  options: ReplaceOptions,
  scope?: ReplaceScope,
): Promise<{ places: number; occurrences: number; changed: ReplaceCapture; written: ReplaceCapture; rows: TouchedRows }> {
  const db = database();
  let places = 0;
  let occurrences = 0;
  // What the changed rows held before, so undo writes back only those.
  const changed: ReplaceCapture = { scenes: [], matter: [], chapters: [], parts: [] };
  const written: ReplaceCapture = { scenes: [], matter: [], chapters: [], parts: [] };
  // The rows as written, as a read would give them back, for the store to lay over its copy.
  const rows = noRows();
  const stamp = Date.now();
  await db.transaction('rw', db.scenes, async () => {
    const puts: SceneRow[] = [];
    for (const scene of await inScope(db.scenes, projectId, scope?.scenes)) {
      const patch: Partial<SceneRow> = {};
      if (options.prose) {
        const r = replaceProse(scene.content, pattern, replacement);
        if (r.count > 0 && r.doc) {
          patch.content = r.content;
          patch.wordCount = countWords(documentText(r.doc));
          occurrences += r.count;
        }
      }
      if (options.titles) {
        const title = replaceInText(scene.title, pattern, replacement);
        if (title.text !== scene.title) (patch.title = title.text), (occurrences += title.count);
      }
      if (options.synopses) {
        const synopsis = replaceInText(scene.synopsis, pattern, replacement);
        if (synopsis.text !== scene.synopsis) (patch.synopsis = synopsis.text), (occurrences += synopsis.count);
      }
      if (Object.keys(patch).length) {
        const row = applyPatch(scene, { ...patch, updatedAt: stamp });
        puts.push(row);
        changed.scenes.push(sceneFields(scene));
        written.scenes.push(sceneFields(row));
        places += 1;
      }
    }
    if (puts.length) await db.scenes.bulkPut(puts);
    for (const row of puts) rows.scenes.set(row.id, restoreScene(row));
  });
  await db.transaction('rw', db.matter, async () => {
    const puts: MatterRow[] = [];
    for (const page of await inScope(db.matter, projectId, scope?.matter)) {
      const patch: Partial<MatterRow> = {};
      if (options.prose) {
        const r = replaceProse(page.content, pattern, replacement);
        if (r.count > 0) (patch.content = r.content), (occurrences += r.count);
      }
      if (options.titles) {
        const title = replaceInText(page.title, pattern, replacement);
        if (title.text !== page.title) (patch.title = title.text), (occurrences += title.count);
      }
      if (Object.keys(patch).length) {
        const row = applyPatch(page, { ...patch, updatedAt: stamp });
        puts.push(row);
        changed.matter.push({ id: page.id, content: page.content, title: page.title });
        written.matter.push({ id: row.id, content: row.content, title: row.title });
        places += 1;
      }
    }
    if (puts.length) await db.matter.bulkPut(puts);
    for (const row of puts) rows.matter.set(row.id, restoreMatter(row));
  });
  if (options.titles) {
    await db.transaction('rw', [db.chapters, db.parts], async () => {
      const chapters: ChapterRow[] = [];
      for (const chapter of await inScope(db.chapters, projectId, scope?.chapters)) {
        const { text: title, count } = replaceInText(chapter.title, pattern, replacement);
        if (title !== chapter.title) {
          chapters.push({ ...chapter, title });
          changed.chapters.push({ id: chapter.id, title: chapter.title });
          written.chapters.push({ id: chapter.id, title });
          places += 1;
          occurrences += count;
        }
      }
      const parts: PartRow[] = [];
      for (const part of await inScope(db.parts, projectId, scope?.parts)) {
        if (part.title === '') continue;
        const { text: title, count } = replaceInText(part.title, pattern, replacement);
        if (title !== part.title) {
          parts.push({ ...part, title });
          changed.parts.push({ id: part.id, title: part.title });
          written.parts.push({ id: part.id, title });
          places += 1;
          occurrences += count;
        }
      }
      if (chapters.length) await db.chapters.bulkPut(chapters);
      if (parts.length) await db.parts.bulkPut(parts);
      for (const row of chapters) rows.chapters.set(row.id, restoreChapter(row));
      for (const row of parts) rows.parts.set(row.id, restorePart(row));
    });
  }
  return { places, occurrences, changed, written, rows };
}

const sceneFields = ({ id, content, wordCount, title, synopsis }: SceneRow) => ({ id, content, wordCount, title, synopsis });

export async function replaceMatchInRow(id: Id, pattern: RegExp, replacement: string, match: number): Promise<boolean> {
  const db = database();
  const nth = (content: string) => {
    if (!/^\s*\{/u.test(content)) return undefined;
    try {
      const doc = JSON.parse(content);
      if (!doc || typeof doc !== 'object') return undefined;
      const r = replaceNthInDocument(doc, pattern, replacement, match);
      return r.replaced ? r.doc : undefined;
    } catch {
      return undefined;
    }
  };
  const scene = await db.scenes.get(id);
  if (scene) {
    const doc = nth(scene.content);
    if (!doc) return false;
    await updateScene(id, { content: writeDocument(doc), wordCount: countWords(documentText(doc)) });
    return true;
  }
  const page = await db.matter.get(id);
  if (!page) return false;
  const doc = nth(page.content);
  if (!doc) return false;
  await updateMatter(id, { content: writeDocument(doc) });
  return true;
}

export interface ReplaceCapture {
  scenes: { id: Id; content: string; wordCount: number; title: string; synopsis: string }[];
  matter: { id: Id; content: string; title: string }[];
  chapters: { id: Id; title: string }[];
  parts: { id: Id; title: string }[];
}

export async function captureReplaceScope(projectId: Id, scope?: ReplaceScope): Promise<ReplaceCapture> {
  const db = database();
  return {
    scenes: (await inScope(db.scenes, projectId, scope?.scenes)).map(sceneFields),
    matter: (await inScope(db.matter, projectId, scope?.matter)).map(({ id, content, title }) => ({ id, content, title })),
    chapters: (await inScope(db.chapters, projectId, scope?.chapters)).map(({ id, title }) => ({ id, title })),
    parts: (await inScope(db.parts, projectId, scope?.parts)).map(({ id, title }) => ({ id, title })),
  };
}

/** The scope that holds exactly the rows of a capture. */
export function scopeOf(c: ReplaceCapture): ReplaceScope {
  const ids = (rows: { id: Id }[]) => new Set(rows.map((r) => r.id));
  return { scenes: ids(c.scenes), matter: ids(c.matter), chapters: ids(c.chapters), parts: ids(c.parts) };
}

/** The rows a capture names, as the store refreshes them. */
export function touchedBy(c: ReplaceCapture): Touched {
  const ids = (rows: { id: Id }[]) => rows.map((r) => r.id);
  return { scenes: ids(c.scenes), matter: ids(c.matter), chapters: ids(c.chapters), parts: ids(c.parts) };
}

/**
 * Writes a capture back: each table read and written once, in one transaction. Returns the rows as
 * written, as a read would give them back.
 */
export async function restoreReplaceScope(c: ReplaceCapture): Promise<TouchedRows> {
  const db = database();
  const rows = noRows();
  const lay = async <T extends { id: Id }>(
    table: import('dexie').Table<T, string>,
    fields: { id: Id }[],
    into: Map<Id, T | undefined>,
    restore: (row: unknown) => T | undefined,
  ) => {
    if (!fields.length) return;
    const stored = await table.bulkGet(fields.map((f) => f.id));
    const puts = stored.flatMap((row, i) => (row ? [{ ...row, ...fields[i] } as T] : []));
    await table.bulkPut(puts);
    for (const row of puts) into.set(row.id, restore(row));
  };
  await db.transaction('rw', db.scenes, () => lay(db.scenes, c.scenes, rows.scenes, restoreScene));
  await db.transaction('rw', db.matter, () => lay(db.matter, c.matter, rows.matter, restoreMatter));
  await db.transaction('rw', [db.chapters, db.parts], async () => {
    await lay(db.chapters, c.chapters, rows.chapters, restoreChapter);
    await lay(db.parts, c.parts, rows.parts, restorePart);
  });
  // A row gone since is read as gone, as a read would give it.
  for (const [list, map] of [[c.scenes, rows.scenes], [c.matter, rows.matter], [c.chapters, rows.chapters], [c.parts, rows.parts]] as const)
    for (const { id } of list) if (!map.has(id)) (map as Map<Id, unknown>).set(id, undefined);
  return rows;
}

const noRows = (): TouchedRows => ({
  parts: new Map(),
  chapters: new Map(),
  scenes: new Map(),
  matter: new Map(),
  notes: new Map(),
  events: new Map(),
  entities: new Map(),
});

/** True when the rows hold what the capture says, field by field. */
export function sameCapture(a: ReplaceCapture, b: ReplaceCapture): boolean {
  const same = (x: object[], y: object[]) =>
    x.length === y.length &&
    x.every((row, i) => {
      const other = y[i] as Record<string, unknown>;
      const keys = Object.keys(row);
      return keys.length === Object.keys(other).length && keys.every((k) => (row as Record<string, unknown>)[k] === other[k]);
    });
  return same(a.scenes, b.scenes) && same(a.matter, b.matter) && same(a.chapters, b.chapters) && same(a.parts, b.parts);
}
