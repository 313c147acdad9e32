// The one gate every stored row passes on its way in: rows of every schema version, and later the
// rows of project files. Each record is repaired or dropped; unknown keys are kept; absurd values
// are clamped to what the interface can show.
import type {
  ChapterRow,
  EntityRow,
  EventRow,
  MatterRow,
  NoteRow,
  PartRow,
  ProjectRow,
  SceneRow,
  SnapshotRow,
} from './types';
import { isRecord } from './values';

type Loose = Record<string, unknown>;

const text = (v: unknown, fallback = '') => (typeof v === 'string' ? v : fallback);
const count = (v: unknown, fallback = 0) =>
  typeof v === 'number' && Number.isFinite(v) ? Math.max(0, Math.round(v)) : fallback;
const order = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const time = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : 0);
const texts = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const oneOf = <T extends string>(v: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(v as T) ? (v as T) : fallback;

/** A row needs an id (and, below projects, a project) to be kept at all. */
function keyed(row: unknown, needsProject = true): row is Loose {
  return isRecord(row) && typeof row.id === 'string' && row.id !== '' && (!needsProject || typeof row.projectId === 'string');
}

export function restoreProject(row: unknown): ProjectRow | undefined {
  if (!keyed(row, false)) return undefined;
  const created = time(row.createdAt);
  const out: Loose = {
    ...row,
    title: text(row.title, 'Untitled'),
    author: text(row.author),
    targetWords: count(row.targetWords, 90000),
    createdAt: created,
    updatedAt: time(row.updatedAt) || created,
  };
  if (row.wordHistory !== undefined) {
    const h = isRecord(row.wordHistory) ? row.wordHistory : {};
    const days: Record<string, number> = {};
    if (isRecord(h.days)) {
      for (const [day, n] of Object.entries(h.days)) if (/^\d{4}-\d{2}-\d{2}$/.test(day) && typeof n === 'number' && Number.isFinite(n)) days[day] = n;
    }
    out.wordHistory = { baseline: typeof h.baseline === 'number' && Number.isFinite(h.baseline) ? h.baseline : 0, days };
  }
  if (row.dictionary !== undefined) out.dictionary = [...new Set(texts(row.dictionary).map((w) => w.toLowerCase()))];
  if (row.sceneFields !== undefined) {
    out.sceneFields = (Array.isArray(row.sceneFields) ? row.sceneFields : []).filter(
      (f): f is Loose => isRecord(f) && typeof f.id === 'string' && typeof f.label === 'string',
    );
  }
  return out as unknown as ProjectRow;
}

export function restorePart(row: unknown): PartRow | undefined {
  if (!keyed(row)) return undefined;
  return { ...row, title: text(row.title), order: order(row.order), targetWords: count(row.targetWords) } as unknown as PartRow;
}

export function restoreChapter(row: unknown): ChapterRow | undefined {
  if (!keyed(row)) return undefined;
  const out: Loose = {
    ...row,
    // A chapter that lost its part is kept; the tree's repair gives it one.
    partId: text(row.partId),
    title: text(row.title),
    order: order(row.order),
    targetWords: count(row.targetWords),
    numbered: row.numbered !== false,
  };
  if (row.print !== undefined && !isRecord(row.print)) delete out.print;
  return out as unknown as ChapterRow;
}

export function restoreScene(row: unknown): SceneRow | undefined {
  if (!keyed(row)) return undefined;
  const out: Loose = {
    ...row,
    // A scene that lost its chapter is kept; the tree's repair gives it one.
    chapterId: text(row.chapterId),
    title: text(row.title),
    synopsis: text(row.synopsis),
    content: text(row.content),
    status: oneOf(row.status, ['todo', 'drafting', 'done'] as const, 'todo'),
    pov: text(row.pov),
    wordCount: count(row.wordCount),
    order: order(row.order),
    updatedAt: time(row.updatedAt),
  };
  if (row.fields !== undefined) {
    const fields: Record<string, string> = {};
    if (isRecord(row.fields)) for (const [k, v] of Object.entries(row.fields)) if (typeof v === 'string' && v.trim() !== '') fields[k] = v;
    out.fields = fields;
  }
  return out as unknown as SceneRow;
}

export function restoreEntity(row: unknown): EntityRow | undefined {
  if (!keyed(row)) return undefined;
  const created = time(row.createdAt);
  return {
    ...row,
    type: oneOf(row.type, ['character', 'location', 'item', 'faction', 'lore'] as const, 'character'),
    name: text(row.name),
    aliases: texts(row.aliases),
    role: text(row.role),
    summary: text(row.summary),
    fields: (Array.isArray(row.fields) ? row.fields : [])
      .filter((f): f is Loose => isRecord(f) && typeof f.id === 'string')
      .map((f) => ({ ...f, group: text(f.group), label: text(f.label), value: text(f.value) })),
    relationships: (Array.isArray(row.relationships) ? row.relationships : [])
      .filter((r): r is Loose => isRecord(r) && typeof r.id === 'string' && typeof r.targetId === 'string')
      .map((r) => ({ ...r, label: text(r.label), inverseLabel: text(r.inverseLabel), note: text(r.note) })),
    order: order(row.order),
    createdAt: created,
    updatedAt: time(row.updatedAt) || created,
  } as unknown as EntityRow;
}

export function restoreMatter(row: unknown): MatterRow | undefined {
  if (!keyed(row)) return undefined;
  const out: Loose = {
    ...row,
    position: oneOf(row.position, ['front', 'back'] as const, 'front'),
    title: text(row.title),
    content: text(row.content),
    order: order(row.order),
    included: row.included !== false,
    updatedAt: time(row.updatedAt),
  };
  if (row.includeIn !== undefined && row.includeIn !== 'ebook' && row.includeIn !== 'print') delete out.includeIn;
  if (row.kind !== undefined && typeof row.kind !== 'string') delete out.kind;
  return out as unknown as MatterRow;
}

export function restoreEvent(row: unknown): EventRow | undefined {
  if (!keyed(row)) return undefined;
  const out: Loose = {
    ...row,
    title: text(row.title),
    whenLabel: text(row.whenLabel),
    description: text(row.description),
    entityIds: texts(row.entityIds),
    order: order(row.order),
    updatedAt: time(row.updatedAt),
  };
  if (row.sceneId !== undefined && typeof row.sceneId !== 'string') delete out.sceneId;
  return out as unknown as EventRow;
}

export function restoreNote(row: unknown): NoteRow | undefined {
  if (!keyed(row)) return undefined;
  return { ...row, title: text(row.title), content: text(row.content), order: order(row.order), updatedAt: time(row.updatedAt) } as unknown as NoteRow;
}

export function restoreSnapshot(row: unknown): SnapshotRow | undefined {
  if (!keyed(row) || typeof row.targetId !== 'string') return undefined;
  return {
    ...row,
    targetKind: oneOf(row.targetKind, ['scene', 'matter', 'note'] as const, 'scene'),
    targetTitle: text(row.targetTitle),
    label: text(row.label),
    auto: row.auto === true,
    content: text(row.content),
    wordCount: count(row.wordCount),
    takenAt: time(row.takenAt),
  } as unknown as SnapshotRow;
}

/** Restores every row of a list, dropping those that cannot be repaired. */
export function restoreAll<T>(rows: unknown[], restore: (row: unknown) => T | undefined): T[] {
  const out: T[] = [];
  for (const row of rows) {
    const r = restore(row);
    if (r !== undefined) out.push(r);
  }
  return out;
}

export const RECOVERED_PART_TITLE = 'Recovered part';
export const RECOVERED_CHAPTER_TITLE = 'Recovered scenes';

/** What the repair of a project's tree made so that every stored chapter and scene can be reached. */
export interface TreeRepair {
  /** Parts made: for chapters whose part no longer exists, or to hold recovered chapters. */
  parts: PartRow[];
  /** Chapters made for scenes whose chapter no longer exists. */
  chapters: ChapterRow[];
  /** Stored rows that had no parent id at all, now pointing at a made parent. */
  movedChapters: ChapterRow[];
  movedScenes: SceneRow[];
  /** How many rows were out of reach. */
  lostChapters: number;
  lostScenes: number;
}

/**
 * Gives every chapter a part and every scene a chapter. A missing parent is made again under the id its
 * children still name (so nothing stored changes but the new rows), titled so the writer sees where they
 * came from: chapters go to a recovered part, scenes to a recovered chapter at the end of the last part.
 * Only rows with no parent id, or one that another project's row holds, are pointed at a newly made parent.
 */
export function repairTree(
  projectId: string,
  parts: PartRow[],
  chapters: ChapterRow[],
  scenes: SceneRow[],
  makeId: () => string,
  /** Ids held by rows of other projects: a parent is never made under one of them. */
  taken: ReadonlySet<string> = new Set(),
): TreeRepair {
  const reuse = (id: string) => (id !== '' && !taken.has(id) ? id : makeId());
  const repair: TreeRepair = { parts: [], chapters: [], movedChapters: [], movedScenes: [], lostChapters: 0, lostScenes: 0 };
  const allParts = [...parts];
  const nextPartOrder = () => Math.max(-1, ...allParts.map((p) => p.order)) + 1;
  const makePart = (id: string): PartRow => {
    const part: PartRow = { id, projectId, title: RECOVERED_PART_TITLE, order: nextPartOrder(), targetWords: 0 };
    allParts.push(part);
    repair.parts.push(part);
    return part;
  };

  const partIds = new Set(parts.map((p) => p.id));
  const madeParts = new Map<string, string>();
  const allChapters: ChapterRow[] = [];
  for (const c of chapters) {
    if (partIds.has(c.partId)) {
      allChapters.push(c);
      continue;
    }
    repair.lostChapters++;
    const key = c.partId;
    if (!madeParts.has(key)) madeParts.set(key, makePart(reuse(key)).id);
    const partId = madeParts.get(key)!;
    if (partId !== c.partId) {
      const moved = { ...c, partId };
      repair.movedChapters.push(moved);
      allChapters.push(moved);
    } else allChapters.push(c);
  }

  const chapterIds = new Set(allChapters.map((c) => c.id));
  const madeChapters = new Map<string, string>();
  let home: PartRow | undefined;
  for (const s of scenes) {
    if (chapterIds.has(s.chapterId)) continue;
    repair.lostScenes++;
    const key = s.chapterId;
    if (!madeChapters.has(key)) {
      home ??= [...allParts].sort((a, b) => a.order - b.order).at(-1) ?? makePart(makeId());
      const inHome = allChapters.filter((c) => c.partId === home!.id);
      const chapter: ChapterRow = {
        id: reuse(key),
        projectId,
        partId: home.id,
        title: RECOVERED_CHAPTER_TITLE,
        order: Math.max(-1, ...inHome.map((c) => c.order)) + 1,
        targetWords: 0,
        numbered: false,
      };
      allChapters.push(chapter);
      repair.chapters.push(chapter);
      madeChapters.set(key, chapter.id);
    }
    const chapterId = madeChapters.get(key)!;
    if (chapterId !== s.chapterId) repair.movedScenes.push({ ...s, chapterId });
  }
  return repair;
}

/** The notice that tells the writer where recovered rows now are; null when nothing was out of reach. */
export function repairNotice(repair: TreeRepair): string | null {
  const said: string[] = [];
  const n = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;
  if (repair.lostScenes) {
    said.push(`${n(repair.lostScenes, 'scene whose chapter was missing is', 'scenes whose chapter was missing are')} kept in “${RECOVERED_CHAPTER_TITLE}”`);
  }
  if (repair.lostChapters) {
    said.push(`${n(repair.lostChapters, 'chapter whose part was missing is', 'chapters whose part was missing are')} kept in “${RECOVERED_PART_TITLE}”`);
  }
  return said.length ? `Recovered: ${said.join('; ')}.` : null;
}
