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

type Loose = Record<string, unknown>;

const isRecord = (v: unknown): v is Loose => !!v && typeof v === 'object' && !Array.isArray(v);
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
  if (!keyed(row) || typeof row.partId !== 'string') return undefined;
  const out: Loose = {
    ...row,
    title: text(row.title),
    order: order(row.order),
    targetWords: count(row.targetWords),
    numbered: row.numbered !== false,
  };
  if (row.print !== undefined && !isRecord(row.print)) delete out.print;
  return out as unknown as ChapterRow;
}

export function restoreScene(row: unknown): SceneRow | undefined {
  if (!keyed(row) || typeof row.chapterId !== 'string') return undefined;
  const out: Loose = {
    ...row,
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
