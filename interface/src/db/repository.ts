// The asynchronous operations through which the interface reads and writes rows.
import { database } from './database';
import { contentText, joinDocuments, matterKind, newId } from './text';
import { countWords } from './words';
import { repairNotice, repairTree, restoreAll, restoreChapter as restoreChapterRow, restoreEntity, restoreEvent, restoreMatter, restoreNote, restorePart as restorePartRow, restoreProject, restoreScene } from './restore';
import { placeAt } from './order';
import type {
  ChapterNode,
  ChapterRow,
  EntityRow,
  EventRow,
  Id,
  ManuscriptTree,
  MatterRow,
  NoteRow,
  PartNode,
  PartRow,
  ProjectRow,
  SceneRow,
  SceneStatus,
} from './types';

const now = () => Date.now();

/** Siblings by `order`; equal orders keep the order of their ids. */
export function byOrder<T extends { order: number; id: string }>(rows: T[]): T[] {
  return [...rows].sort((a, b) => a.order - b.order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

export function nextOf(rows: { order: number }[]): number {
  return rows.length ? Math.max(...rows.map((r) => r.order)) + 1 : 0;
}

/** Drops keys whose value is undefined so a patch can remove optional fields. */
export function applyPatch<T extends object>(row: T, patch: Partial<T>): T {
  const out = { ...row, ...patch } as Record<string, unknown>;
  for (const key of Object.keys(patch)) if (out[key] === undefined) delete out[key];
  return out as T;
}

// ---- projects ---------------------------------------------------------------------------------

export async function listProjects(): Promise<ProjectRow[]> {
  const rows = restoreAll(await database().projects.toArray(), restoreProject);
  return rows.sort((a, b) => b.updatedAt - a.updatedAt);
}

export async function findProject(id?: Id | null): Promise<ProjectRow | undefined> {
  if (id) {
    const row = restoreProject(await database().projects.get(id));
    if (row) return row;
  }
  return (await listProjects())[0];
}

export async function createProject(title: string, author = '', targetWords = 90000): Promise<ProjectRow> {
  const db = database();
  const t = now();
  const project: ProjectRow = { id: newId(), title, author, targetWords, createdAt: t, updatedAt: t };
  const part: PartRow = { id: newId(), projectId: project.id, title: 'Part one', order: 0, targetWords: 0 };
  const chapter: ChapterRow = {
    id: newId(),
    projectId: project.id,
    partId: part.id,
    title: 'Chapter one',
    order: 0,
    targetWords: 0,
    numbered: true,
  };
  const scene = newSceneRow(project.id, chapter.id, 'Opening', 0, t);
  await db.transaction('rw', [db.projects, db.parts, db.chapters, db.scenes], async () => {
    await db.projects.add(project);
    await db.parts.add(part);
    await db.chapters.add(chapter);
    await db.scenes.add(scene);
  });
  return project;
}

export async function deleteProject(id: Id): Promise<void> {
  const db = database();
  const tables = [db.projects, db.parts, db.chapters, db.scenes, db.entities, db.matter, db.events, db.notes, db.snapshots];
  await db.transaction('rw', tables, async () => {
    for (const table of tables.slice(1)) await table.where('projectId').equals(id).delete();
    await db.projects.delete(id);
  });
  await deleteProjectImages(id);
}

/**
 * Loads the project's tree. Chapters and scenes whose parent no longer exists are given one by the
 * repair step, which stores the parents it makes; `onRepair` then gets the notice that says so.
 */
export async function loadManuscript(id: Id, onRepair?: (notice: string) => void): Promise<ManuscriptTree | undefined> {
  const db = database();
  const [project, rawParts, rawChapters, rawScenes] = await Promise.all([
    db.projects.get(id),
    db.parts.where('projectId').equals(id).toArray(),
    db.chapters.where('projectId').equals(id).toArray(),
    db.scenes.where('projectId').equals(id).toArray(),
  ]);
  const restored = restoreProject(project);
  if (!restored) return undefined;
  const parts = restoreAll(rawParts, restorePartRow);
  let chapters = restoreAll(rawChapters, restoreChapterRow);
  let scenes = restoreAll(rawScenes, restoreScene);
  const repair = await repairManuscriptRows(id, parts, chapters, scenes);
  if (repair) {
    parts.push(...repair.parts);
    const moved = new Map<Id, ChapterRow>(repair.movedChapters.map((c) => [c.id, c]));
    chapters = [...chapters.map((c) => moved.get(c.id) ?? c), ...repair.chapters];
    const movedScenes = new Map<Id, SceneRow>(repair.movedScenes.map((s) => [s.id, s]));
    scenes = scenes.map((s) => movedScenes.get(s.id) ?? s);
    const notice = repairNotice(repair);
    if (notice) onRepair?.(notice);
  }
  const scenesOf = new Map<Id, SceneRow[]>();
  for (const s of scenes) scenesOf.set(s.chapterId, [...(scenesOf.get(s.chapterId) ?? []), s]);
  const chaptersOf = new Map<Id, ChapterNode[]>();
  for (const c of byOrder(chapters)) {
    const node: ChapterNode = { ...c, scenes: byOrder(scenesOf.get(c.id) ?? []) };
    chaptersOf.set(c.partId, [...(chaptersOf.get(c.partId) ?? []), node]);
  }
  const partNodes: PartNode[] = byOrder(parts).map((p) => ({
    ...p,
    chapters: chaptersOf.get(p.id) ?? [],
  }));
  return { ...restored, parts: partNodes };
}

/** Makes and stores the parents that chapters and scenes are missing; undefined when none is missing. */
async function repairManuscriptRows(projectId: Id, parts: PartRow[], chapters: ChapterRow[], scenes: SceneRow[]) {
  const partIds = new Set(parts.map((p) => p.id));
  const chapterIds = new Set(chapters.map((c) => c.id));
  const lostParts = [...new Set(chapters.map((c) => c.partId).filter((p) => !partIds.has(p)))];
  const lostChapters = [...new Set(scenes.map((s) => s.chapterId).filter((c) => !chapterIds.has(c)))];
  if (!lostParts.length && !lostChapters.length) return undefined;
  const db = database();
  const taken = new Set<string>();
  const nonEmpty = (ids: string[]) => ids.filter((x) => x !== '');
  for (const row of await db.parts.bulkGet(nonEmpty(lostParts))) if (row) taken.add(row.id);
  for (const row of await db.chapters.bulkGet(nonEmpty(lostChapters))) if (row) taken.add(row.id);
  const repair = repairTree(projectId, parts, chapters, scenes, newId, taken);
  try {
    await db.transaction('rw', db.parts, db.chapters, db.scenes, async () => {
      // add, never put: a made parent must not replace any stored row.
      if (repair.parts.length) await db.parts.bulkAdd(repair.parts);
      if (repair.chapters.length) await db.chapters.bulkAdd(repair.chapters);
      for (const c of repair.movedChapters) await db.chapters.update(c.id, { partId: c.partId });
      for (const s of repair.movedScenes) await db.scenes.update(s.id, { chapterId: s.chapterId });
    });
  } catch (e) {
    // The rows stay reachable in this session's tree; the repair is tried again at the next load.
    console.warn('could not store the repaired manuscript tree', e);
  }
  return repair;
}

export async function updateProject(id: Id, patch: Partial<ProjectRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.projects, async () => {
    const row = await db.projects.get(id);
    if (row) await db.projects.put(applyPatch(row, { ...patch, updatedAt: now() }));
  });
}

// ---- parts, chapters, scenes ------------------------------------------------------------------

function newSceneRow(projectId: Id, chapterId: Id, title: string, order: number, t: number): SceneRow {
  return {
    id: newId(),
    projectId,
    chapterId,
    title,
    synopsis: '',
    content: '',
    status: 'todo',
    pov: '',
    wordCount: 0,
    order,
    updatedAt: t,
  };
}

/** A book's parts as written in one go: each part's chapters, each chapter's scenes with their text. */
export interface BookRows {
  parts: { title: string; chapters: { title: string; scenes: { title: string; content: string; wordCount: number }[] }[] }[];
  matter: { title: string; content: string }[];
}

/**
 * Writes a whole book into a new project in one transaction, so it is there whole or not at all: the first
 * part takes over `firstPartId`, whose chapters are replaced; further parts follow it; the matter pages go
 * to the front.
 */
export async function writeBookRows(projectId: Id, firstPartId: Id, book: BookRows): Promise<void> {
  const db = database();
  const t = now();
  await db.transaction('rw', [db.parts, db.chapters, db.scenes, db.matter], async () => {
    const seeded = await db.chapters.where('partId').equals(firstPartId).toArray();
    await db.scenes.where('chapterId').anyOf(seeded.map((c) => c.id)).delete();
    await db.chapters.bulkDelete(seeded.map((c) => c.id));
    const partOrder = nextOf(await db.parts.where('projectId').equals(projectId).toArray());
    for (const [p, part] of book.parts.entries()) {
      let partId = firstPartId;
      if (p === 0) await db.parts.update(firstPartId, { title: part.title });
      else {
        partId = newId();
        await db.parts.add({ id: partId, projectId, title: part.title, order: partOrder + p - 1, targetWords: 0 });
      }
      for (const [c, chapter] of part.chapters.entries()) {
        const chapterId = newId();
        await db.chapters.add({ id: chapterId, projectId, partId, title: chapter.title, order: c, targetWords: 0, numbered: true });
        await db.scenes.bulkAdd(
          chapter.scenes.map((scene, i) => ({ ...newSceneRow(projectId, chapterId, scene.title, i, t), content: scene.content, wordCount: scene.wordCount })),
        );
      }
    }
    const front = (await db.matter.where('projectId').equals(projectId).toArray()).filter((m) => m.position === 'front');
    const first = nextOf(front);
    await db.matter.bulkAdd(
      book.matter.map((page, i) => {
        const row: MatterRow = { id: newId(), projectId, position: 'front', title: page.title, content: page.content, order: first + i, included: true, updatedAt: t };
        const kind = matterKind({ title: page.title });
        if (kind) row.kind = kind;
        return row;
      }),
    );
  });
}

export async function createPart(projectId: Id, title = 'New part'): Promise<Id> {
  const db = database();
  const id = newId();
  await db.transaction('rw', db.parts, async () => {
    const order = nextOf(await db.parts.where('projectId').equals(projectId).toArray());
    await db.parts.add({ id, projectId, title, order, targetWords: 0 });
  });
  return id;
}

export async function updatePart(id: Id, patch: Partial<PartRow>): Promise<void> {
  const db = database();
  const row = await db.parts.get(id);
  if (row) await db.parts.put(applyPatch(row, patch));
}

async function scenesOfChapters(chapterIds: Id[]): Promise<SceneRow[]> {
  if (!chapterIds.length) return [];
  return database().scenes.where('chapterId').anyOf(chapterIds).toArray();
}

export async function deletePart(id: Id): Promise<void> {
  const db = database();
  const chapters = await db.chapters.where('partId').equals(id).toArray();
  const sceneIds = (await scenesOfChapters(chapters.map((c) => c.id))).map((s) => s.id);
  await db.transaction('rw', [db.parts, db.chapters, db.scenes], async () => {
    for (const c of chapters) await db.scenes.where('chapterId').equals(c.id).delete();
    await db.chapters.where('partId').equals(id).delete();
    await db.parts.delete(id);
  });
  for (const sceneId of sceneIds) await deleteSnapshotsOf(sceneId);
}

export async function nextOrder(table: 'chapters' | 'scenes', parentId: Id): Promise<number> {
  const db = database();
  const rows =
    table === 'chapters'
      ? await db.chapters.where('partId').equals(parentId).toArray()
      : await db.scenes.where('chapterId').equals(parentId).toArray();
  return nextOf(rows);
}

export async function createChapter(projectId: Id, partId: Id, title = 'New chapter'): Promise<Id> {
  const db = database();
  const id = newId();
  await db.transaction('rw', db.chapters, async () => {
    const order = await nextOrder('chapters', partId);
    await db.chapters.add({ id, projectId, partId, title, order, targetWords: 0, numbered: true });
  });
  return id;
}

export async function updateChapter(id: Id, patch: Partial<ChapterRow>): Promise<void> {
  const db = database();
  const row = await db.chapters.get(id);
  if (!row) return;
  const next = applyPatch(row, patch);
  if (next.print && Object.values(next.print).every((v) => v === undefined)) delete next.print;
  await db.chapters.put(next);
}

export async function deleteChapter(id: Id): Promise<void> {
  const db = database();
  const sceneIds = (await db.scenes.where('chapterId').equals(id).toArray()).map((s) => s.id);
  await db.transaction('rw', [db.chapters, db.scenes], async () => {
    await db.scenes.where('chapterId').equals(id).delete();
    await db.chapters.delete(id);
  });
  for (const sceneId of sceneIds) await deleteSnapshotsOf(sceneId);
}

/** Moves a row into a parent's sibling list at an index, renumbering both lists 0 to n−1. */
export async function reorderWithin<T extends { id: Id; order: number }>(
  table: import('dexie').Table<T, string>,
  parentKey: keyof T & string,
  id: Id,
  parentId: unknown,
  index: number,
  siblingsOf: (parentId: unknown, moved: T) => Promise<T[]>,
  renumberOld = true,
): Promise<void> {
  await table.db.transaction('rw', table, async () => {
    const moved = await table.get(id);
    if (!moved) return;
    const oldParent = moved[parentKey];
    const list = placeAt(await siblingsOf(parentId, moved), moved, index);
    await table.bulkPut(list.map((r) => ({ ...r, [parentKey]: parentId })));
    if (renumberOld && oldParent !== parentId) {
      const rest = byOrder((await siblingsOf(oldParent, moved)).filter((r) => r.id !== id));
      await table.bulkPut(rest.map((r, order) => ({ ...r, order })));
    }
  });
}

export async function reorderChapter(id: Id, partId: Id, index: number): Promise<void> {
  const db = database();
  await reorderWithin(db.chapters, 'partId', id, partId, index, (p) =>
    db.chapters.where('partId').equals(p as string).toArray(),
  );
}

export async function createScene(projectId: Id, chapterId: Id, title = 'New scene'): Promise<Id> {
  const db = database();
  let id = '';
  await db.transaction('rw', db.scenes, async () => {
    const row = newSceneRow(projectId, chapterId, title, await nextOrder('scenes', chapterId), now());
    id = row.id;
    await db.scenes.add(row);
  });
  return id;
}

export async function updateScene(id: Id, patch: Partial<SceneRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.scenes, async () => {
    const row = await db.scenes.get(id);
    if (row) await db.scenes.put(applyPatch(row, { ...patch, updatedAt: now() }));
  });
}

/** Changes a scene from the stored row in one transaction; see `modifyEntity`. */
export async function modifyScene(id: Id, change: (row: SceneRow) => Partial<SceneRow>): Promise<void> {
  const db = database();
  await db.transaction('rw', db.scenes, async () => {
    const row = await db.scenes.get(id);
    if (row) await db.scenes.put(applyPatch(row, { ...change(row), updatedAt: now() }));
  });
}

export async function setSceneStatus(id: Id, status: SceneStatus): Promise<void> {
  await updateScene(id, { status });
}

export async function deleteScene(id: Id): Promise<void> {
  await database().scenes.delete(id);
  await deleteSnapshotsOf(id);
}

export async function reorderScene(id: Id, chapterId: Id, index: number): Promise<void> {
  const db = database();
  await reorderWithin(db.scenes, 'chapterId', id, chapterId, index, (c) =>
    db.scenes.where('chapterId').equals(c as string).toArray(),
  );
}

export interface SecondScene {
  title: string;
  content: string;
  wordCount: number;
}

export async function splitSceneRow(id: Id, patch: Partial<SceneRow>, second: SecondScene): Promise<Id | undefined> {
  const db = database();
  const newSceneId = newId();
  let made = false;
  await db.transaction('rw', db.scenes, async () => {
    const scene = await db.scenes.get(id);
    if (!scene) return;
    const t = now();
    const patched = applyPatch(scene, { ...patch, updatedAt: t });
    const list = byOrder(await db.scenes.where('chapterId').equals(scene.chapterId).toArray()).map((s) =>
      s.id === id ? patched : s,
    );
    const p = list.findIndex((s) => s.id === id);
    const added: SceneRow = {
      ...newSceneRow(scene.projectId, scene.chapterId, second.title, p + 1, t),
      id: newSceneId,
      content: second.content,
      wordCount: second.wordCount,
      status: scene.status,
      pov: scene.pov,
    };
    list.splice(p + 1, 0, added);
    await db.scenes.bulkPut(list.map((s, order) => ({ ...s, order })));
    made = true;
  });
  return made ? newSceneId : undefined;
}

export async function mergeSceneRow(id: Id): Promise<Id | undefined> {
  const db = database();
  let above: Id | undefined;
  await db.transaction('rw', db.scenes, async () => {
    const scene = await db.scenes.get(id);
    if (!scene) return;
    const list = byOrder(await db.scenes.where('chapterId').equals(scene.chapterId).toArray());
    const p = list.findIndex((s) => s.id === id);
    if (p <= 0) return;
    const prev = list[p - 1];
    const content = joinDocuments(prev.content, scene.content);
    list[p - 1] = { ...prev, content, wordCount: countWords(contentText(content)), updatedAt: now() };
    list.splice(p, 1);
    await db.scenes.delete(id);
    await db.scenes.bulkPut(list.map((s, order) => ({ ...s, order })));
    above = prev.id;
  });
  if (above) await deleteSnapshotsOf(id);
  return above;
}

// ---- matter, events, notes: their tables' operations live with their features ----------------------

// The Copies tab reads a matter page or note as stored before it keeps a copy of it. Matter's views show
// that tab and notes build on the binder, which keeps copies, so these two reads sit here below all three.
export const getMatter = (id: Id) => database().matter.get(id);
export const getNote = (id: Id) => database().notes.get(id);

// ---- snapshots (the rest of their operations live with the Copies tab) -------------------------
// Removing a scene, chapter or part removes its copies too, so this one stays with those rows.

export async function deleteSnapshotsOf(targetId: Id): Promise<void> {
  await database().snapshots.where('targetId').equals(targetId).delete();
}

// ---- pictures (the rest of their operations live with the picture store) --------------------------
// Deleting a project removes its pictures' copies too, so this one stays with the project rows.

export async function deleteProjectImages(projectId: Id): Promise<void> {
  await database().images.where('projectId').equals(projectId).delete();
}

// ---- undo captures ----------------------------------------------------------------------------

export interface SceneOrder {
  id: Id;
  chapterId: Id;
  order: number;
}
export interface ChapterOrder {
  id: Id;
  partId: Id;
  order: number;
}

export async function captureSceneOrder(chapterIds: Id[]): Promise<SceneOrder[]> {
  const scenes = await scenesOfChapters([...new Set(chapterIds)]);
  return scenes.map(({ id, chapterId, order }) => ({ id, chapterId, order }));
}

export async function restoreSceneOrder(list: SceneOrder[]): Promise<void> {
  const db = database();
  await db.transaction('rw', db.scenes, async () => {
    for (const { id, chapterId, order } of list) await db.scenes.update(id, { chapterId, order });
  });
}

export async function captureChapterOrder(partIds: Id[]): Promise<ChapterOrder[]> {
  const ids = [...new Set(partIds)];
  if (!ids.length) return [];
  const rows = await database().chapters.where('partId').anyOf(ids).toArray();
  return rows.map(({ id, partId, order }) => ({ id, partId, order }));
}

export async function restoreChapterOrder(list: ChapterOrder[]): Promise<void> {
  const db = database();
  await db.transaction('rw', db.chapters, async () => {
    for (const { id, partId, order } of list) await db.chapters.update(id, { partId, order });
  });
}

export const getScene = (id: Id) => database().scenes.get(id);
export const putScene = async (row: SceneRow) => void (await database().scenes.put(row));

export interface ChapterCapture {
  chapter: ChapterRow;
  scenes: SceneRow[];
}
export interface PartCapture {
  part: PartRow;
  chapters: ChapterRow[];
  scenes: SceneRow[];
}

export async function captureChapter(id: Id): Promise<ChapterCapture | undefined> {
  const db = database();
  const chapter = await db.chapters.get(id);
  if (!chapter) return undefined;
  return { chapter, scenes: await db.scenes.where('chapterId').equals(id).toArray() };
}

export async function restoreChapter(c: ChapterCapture): Promise<void> {
  const db = database();
  await db.transaction('rw', [db.chapters, db.scenes], async () => {
    await db.chapters.put(c.chapter);
    await db.scenes.bulkPut(c.scenes);
  });
}

export async function capturePart(id: Id): Promise<PartCapture | undefined> {
  const db = database();
  const part = await db.parts.get(id);
  if (!part) return undefined;
  const chapters = await db.chapters.where('partId').equals(id).toArray();
  return { part, chapters, scenes: await scenesOfChapters(chapters.map((c) => c.id)) };
}

export async function restorePart(c: PartCapture): Promise<void> {
  const db = database();
  await db.transaction('rw', [db.parts, db.chapters, db.scenes], async () => {
    await db.parts.put(c.part);
    await db.chapters.bulkPut(c.chapters);
    await db.scenes.bulkPut(c.scenes);
  });
}

export interface SceneText {
  id: Id;
  content: string;
  wordCount: number;
}

export async function captureSceneTexts(projectId: Id): Promise<SceneText[]> {
  const rows = await database().scenes.where('projectId').equals(projectId).toArray();
  return rows.map(({ id, content, wordCount }) => ({ id, content, wordCount }));
}

export async function restoreSceneTexts(list: SceneText[]): Promise<void> {
  const db = database();
  await db.transaction('rw', db.scenes, async () => {
    for (const { id, content, wordCount } of list) await db.scenes.update(id, { content, wordCount });
  });
}

export const deleteSceneRow = async (id: Id) => database().scenes.delete(id);
export const deleteChapterRow = async (id: Id) => database().chapters.delete(id);
export const deletePartRow = async (id: Id) => database().parts.delete(id);

// ---- reading back what a change wrote -------------------------------------------------------------

/** Rows a change wrote, by table; the store reads them back instead of reloading the project. */
export interface Touched {
  project?: boolean;
  parts?: Id[];
  chapters?: Id[];
  scenes?: Id[];
  matter?: Id[];
  notes?: Id[];
  events?: Id[];
  entities?: Id[];
}

/** The rows as stored now, by id; an id whose row is gone maps to undefined. */
export interface TouchedRows {
  project?: ProjectRow;
  parts: Map<Id, PartRow | undefined>;
  chapters: Map<Id, ChapterRow | undefined>;
  scenes: Map<Id, SceneRow | undefined>;
  matter: Map<Id, MatterRow | undefined>;
  notes: Map<Id, NoteRow | undefined>;
  events: Map<Id, EventRow | undefined>;
  entities: Map<Id, EntityRow | undefined>;
}

async function readById<T>(table: import('dexie').Table<T, string>, ids: Id[] | undefined, restore: (row: unknown) => T | undefined) {
  const unique = [...new Set(ids ?? [])];
  const rows = unique.length ? await table.bulkGet(unique) : [];
  return new Map<Id, T | undefined>(unique.map((id, i) => [id, rows[i] === undefined ? undefined : restore(rows[i])]));
}

export async function readTouched(projectId: Id, t: Touched): Promise<TouchedRows> {
  const db = database();
  const [project, parts, chapters, scenes, matter, notes, events, entities] = await Promise.all([
    t.project ? db.projects.get(projectId).then(restoreProject) : Promise.resolve(undefined),
    readById(db.parts, t.parts, restorePartRow),
    readById(db.chapters, t.chapters, restoreChapterRow),
    readById(db.scenes, t.scenes, restoreScene),
    readById(db.matter, t.matter, restoreMatter),
    readById(db.notes, t.notes, restoreNote),
    readById(db.events, t.events, restoreEvent),
    readById(db.entities, t.entities, restoreEntity),
  ]);
  return { project, parts, chapters, scenes, matter, notes, events, entities };
}
