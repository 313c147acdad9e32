// `project.json`: the whole project as one JSON object. Reading checks it before anything in the
// database changes; replacing a project's rows from it is all or nothing.
import { database } from '../db/database';
import { restoreAll, restoreChapter, restoreEntity, restoreEvent, restoreMatter, restoreNote, restorePart, restoreProject, restoreScene, restoreSnapshot } from '../db/restore';
import type {
  ChapterRow,
  EntityRow,
  EventRow,
  Id,
  MatterRow,
  NoteRow,
  PartRow,
  ProjectRow,
  SceneRow,
  SnapshotRow,
} from '../db/types';
import { NOT_JSON, TOO_DEEP, parseProjectJson, parseProjectJsonOffPage, type ProjectJson } from './parseJson';
import { isRecord } from '../db/values';
import { failureNotice } from '../text/failure';

export const PROJECT_FILE_FORMAT = 'novel-app-backup';
export const PROJECT_FILE_VERSION = 5;
const READABLE_VERSIONS = [1, 2, 3, 4, 5];

export interface ProjectFile {
  format: typeof PROJECT_FILE_FORMAT;
  version: number;
  exportedAt: string;
  project: ProjectRow;
  parts: PartRow[];
  chapters: ChapterRow[];
  scenes: SceneRow[];
  entities: EntityRow[];
  matter: MatterRow[];
  events: EventRow[];
  notes: NoteRow[];
  snapshots: SnapshotRow[];
}

/** A failure of reading or loading a project file; the notice shows its message. */
export class ProjectFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'Error';
  }
}

/**
 * The largest project file opened: far above any real book (a million words with fifty kept copies
 * is well under it), so a file beyond it is no project and is refused before it is read.
 */
export const MOST_PROJECT_FILE_BYTES = 256 * 1024 * 1024;

export const tooLargeText = (bytes: number) =>
  `That project file is ${Math.round(bytes / (1024 * 1024))} MB, more than the ${MOST_PROJECT_FILE_BYTES / (1024 * 1024)} MB a project file may be, so it was not opened.`;

/** Refuses a project file of `bytes` before it is read. */
export function checkProjectFileSize(bytes: number | undefined): void {
  if (bytes !== undefined && bytes > MOST_PROJECT_FILE_BYTES) throw new ProjectFileError(tooLargeText(bytes));
}

/** The notice for a failure: this module's own message, or the desktop's in its own words. */
export const failureText = failureNotice;

type Loose = Record<string, unknown>;

const rowTables = ['parts', 'chapters', 'scenes', 'entities', 'matter', 'events', 'notes', 'snapshots'] as const;
type RowTable = (typeof rowTables)[number];

const restorers: Record<RowTable, (row: unknown) => unknown> = {
  parts: restorePart,
  chapters: restoreChapter,
  scenes: restoreScene,
  entities: restoreEntity,
  matter: restoreMatter,
  events: restoreEvent,
  notes: restoreNote,
  snapshots: restoreSnapshot,
};

/**
 * Parses and checks a project file of any version. Rows pass the same gate as stored rows, and
 * every row is taken as the file's project's own, whatever project id it carried.
 */
export function readProjectFile(text: string): ProjectFile {
  return readProjectValue(parsed(parseProjectJson(text)));
}

/** The same reading, with a large text parsed off the page: how every project file is opened. */
export async function readProjectFileOffPage(text: string): Promise<ProjectFile> {
  return readProjectValue(parsed(await parseProjectJsonOffPage(text)));
}

function parsed(json: ProjectJson): unknown {
  if ('refusal' in json) throw new ProjectFileError(json.refusal);
  return json.value;
}

export { NOT_JSON, TOO_DEEP };

/** The check of a file's parsed value. */
export function readProjectValue(value: unknown): ProjectFile {
  if (!isRecord(value) || value.format !== PROJECT_FILE_FORMAT) throw new ProjectFileError('That file was not exported from this app.');
  if (typeof value.version !== 'number' || !READABLE_VERSIONS.includes(value.version)) {
    throw new ProjectFileError(`Unsupported backup version: ${String(value.version)}`);
  }
  const file: Loose = { ...value };
  for (const key of ['entities', 'matter', 'events', 'notes']) if (!Array.isArray(file[key])) file[key] = [];
  if (file.snapshots === undefined || file.snapshots === null) file.snapshots = [];
  const project = isRecord(file.project) ? restoreProject(file.project) : undefined;
  if (!project || !Array.isArray(file.parts) || !Array.isArray(file.chapters) || !Array.isArray(file.scenes) || !Array.isArray(file.snapshots)) {
    throw new ProjectFileError('That backup file is missing data.');
  }
  const out: Loose = { format: PROJECT_FILE_FORMAT, version: value.version, exportedAt: typeof file.exportedAt === 'string' ? file.exportedAt : '', project };
  for (const table of rowTables) {
    const rows = (file[table] as unknown[]).map((row) => (isRecord(row) ? { ...row, projectId: project.id } : row));
    out[table] = restoreAll(rows, restorers[table]);
  }
  return out as unknown as ProjectFile;
}

const projectTables = () => {
  const db = database();
  return [db.projects, db.parts, db.chapters, db.scenes, db.entities, db.matter, db.events, db.notes, db.snapshots];
};

/** The project's rows exactly as stored, read in one transaction so the file is one moment's copy. */
export async function buildProjectFile(projectId: Id): Promise<ProjectFile> {
  const db = database();
  return db.transaction('r', projectTables(), async () => {
    const project = await db.projects.get(projectId);
    if (!project) throw new ProjectFileError('Project not found');
    const of = <T>(table: { where(index: string): { equals(v: string): { toArray(): Promise<T[]> } } }) =>
      table.where('projectId').equals(projectId).toArray();
    const [parts, chapters, scenes, entities, matter, events, notes, snapshots] = await Promise.all([
      of<PartRow>(db.parts),
      of<ChapterRow>(db.chapters),
      of<SceneRow>(db.scenes),
      of<EntityRow>(db.entities),
      of<MatterRow>(db.matter),
      of<EventRow>(db.events),
      of<NoteRow>(db.notes),
      of<SnapshotRow>(db.snapshots),
    ]);
    return {
      format: PROJECT_FILE_FORMAT,
      version: PROJECT_FILE_VERSION,
      exportedAt: new Date().toISOString(),
      project,
      parts,
      chapters,
      scenes,
      entities,
      matter,
      events,
      notes,
      snapshots,
    };
  });
}

/** The text of `project.json`: two-space indent, no trailing line break. */
export const projectFileText = (file: ProjectFile) => JSON.stringify(file, null, 2);

/**
 * Replaces every row of the file's project with the file's rows in one transaction; pictures stay.
 * A row id that another project already holds fails the whole load.
 */
export async function replaceProjectRows(file: ProjectFile): Promise<Id> {
  const db = database();
  const id = file.project.id;
  try {
    await db.transaction('rw', projectTables(), async () => {
      for (const table of rowTables) await db[table].where('projectId').equals(id).delete();
      await db.projects.delete(id);
      await db.projects.add(file.project);
      await db.parts.bulkAdd(file.parts);
      await db.chapters.bulkAdd(file.chapters);
      await db.scenes.bulkAdd(file.scenes);
      await db.entities.bulkAdd(file.entities);
      await db.matter.bulkAdd(file.matter);
      await db.events.bulkAdd(file.events);
      await db.notes.bulkAdd(file.notes);
      await db.snapshots.bulkAdd(file.snapshots);
    });
  } catch (e) {
    const text = e instanceof Error ? `${e.name} ${e.message}` : String(e);
    if (/Constraint|Key already exists/i.test(text)) {
      throw new ProjectFileError('That file shares rows with another project in the app, so nothing was changed.');
    }
    throw e;
  }
  return id;
}

/** The latest change of a stored project: its own row or any of its scenes. */
export async function latestChange(projectId: Id): Promise<number> {
  const db = database();
  const [project, scenes] = await Promise.all([db.projects.get(projectId), db.scenes.where('projectId').equals(projectId).toArray()]);
  let latest = typeof project?.updatedAt === 'number' ? project.updatedAt : 0;
  for (const s of scenes) if (typeof s.updatedAt === 'number' && s.updatedAt > latest) latest = s.updatedAt;
  return latest;
}

/** How much older the file is than the stored copy (0 when the project is new to the app). */
export async function fileAge(file: ProjectFile): Promise<{ exists: boolean; age: number }> {
  const stored = await database().projects.get(file.project.id);
  if (!stored) return { exists: false, age: 0 };
  return { exists: true, age: (await latestChange(file.project.id)) - Date.parse(file.exportedAt) };
}
