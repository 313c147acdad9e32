// Replacing across the project: the rows a replacement reads and writes, and what undo puts back.
import { database } from '../db/database';
import { updateChapter, updatePart, updateScene, type Touched } from '../db/repository';
import { updateMatter } from '../matter/repository';
import { documentText, writeDocument } from '../db/text';
import type { DocNode, Id, MatterRow, SceneRow } from '../db/types';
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

export async function replaceInRows(
  projectId: Id,
  pattern: RegExp,
  replacement: Replacement,
  options: ReplaceOptions,
  scope?: ReplaceScope,
): Promise<{ places: number; occurrences: number; changed: ReplaceCapture }> {
  const db = database();
  let places = 0;
  let occurrences = 0;
  // What the changed rows held before, so undo writes back only those.
  const changed: ReplaceCapture = { scenes: [], matter: [], chapters: [], parts: [] };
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
      if (title !== scene.title) (patch.title = title), (occurrences += 1);
    }
    if (options.synopses) {
      const synopsis = replaceInText(scene.synopsis, pattern, replacement);
      if (synopsis !== scene.synopsis) (patch.synopsis = synopsis), (occurrences += 1);
    }
    if (Object.keys(patch).length) {
      await updateScene(scene.id, patch);
      const { id, content, wordCount, title, synopsis } = scene;
      changed.scenes.push({ id, content, wordCount, title, synopsis });
      places += 1;
    }
  }
  for (const page of await inScope(db.matter, projectId, scope?.matter)) {
    const patch: Partial<MatterRow> = {};
    if (options.prose) {
      const r = replaceProse(page.content, pattern, replacement);
      if (r.count > 0) (patch.content = r.content), (occurrences += r.count);
    }
    if (options.titles) {
      const title = replaceInText(page.title, pattern, replacement);
      if (title !== page.title) (patch.title = title), (occurrences += 1);
    }
    if (Object.keys(patch).length) {
      await updateMatter(page.id, patch);
      changed.matter.push({ id: page.id, content: page.content, title: page.title });
      places += 1;
    }
  }
  if (options.titles) {
    for (const chapter of await inScope(db.chapters, projectId, scope?.chapters)) {
      const title = replaceInText(chapter.title, pattern, replacement);
      if (title !== chapter.title) {
        await updateChapter(chapter.id, { title });
        changed.chapters.push({ id: chapter.id, title: chapter.title });
        places += 1;
        occurrences += 1;
      }
    }
    for (const part of await inScope(db.parts, projectId, scope?.parts)) {
      if (part.title === '') continue;
      const title = replaceInText(part.title, pattern, replacement);
      if (title !== part.title) {
        await updatePart(part.id, { title });
        changed.parts.push({ id: part.id, title: part.title });
        places += 1;
        occurrences += 1;
      }
    }
  }
  return { places, occurrences, changed };
}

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
    scenes: (await inScope(db.scenes, projectId, scope?.scenes)).map(({ id, content, wordCount, title, synopsis }) => ({
      id,
      content,
      wordCount,
      title,
      synopsis,
    })),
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

export async function restoreReplaceScope(c: ReplaceCapture): Promise<void> {
  const db = database();
  await db.transaction('rw', db.scenes, async () => {
    for (const { id, ...fields } of c.scenes) await db.scenes.update(id, fields);
  });
  await db.transaction('rw', db.matter, async () => {
    for (const { id, ...fields } of c.matter) await db.matter.update(id, fields);
  });
  await db.transaction('rw', [db.chapters, db.parts], async () => {
    for (const { id, title } of c.chapters) await db.chapters.update(id, { title });
    for (const { id, title } of c.parts) await db.parts.update(id, { title });
  });
}
