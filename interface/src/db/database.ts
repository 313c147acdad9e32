// The `novel-app` database. Versions only add tables, so an older database keeps every row.
import Dexie, { type Table } from 'dexie';
import type {
  ChapterRow,
  EntityRow,
  EventRow,
  ImageRow,
  MatterRow,
  NoteRow,
  PartRow,
  ProjectRow,
  SceneRow,
  SnapshotRow,
} from './types';

export const DATABASE_NAME = 'novel-app';

/** Each version's added tables, in order; version n is the union of the first n entries. */
export const schemaVersions: Record<string, string>[] = [
  {
    projects: 'id, title',
    parts: 'id, projectId, order',
    chapters: 'id, projectId, partId, order',
    scenes: 'id, projectId, chapterId, order',
  },
  { entities: 'id, projectId, type, name' },
  { matter: 'id, projectId, position, order' },
  { events: 'id, projectId, order, sceneId' },
  { notes: 'id, projectId, order' },
  { images: '[projectId+name], projectId' },
  { snapshots: 'id, projectId, targetId, takenAt' },
];

export class NovelDatabase extends Dexie {
  projects!: Table<ProjectRow, string>;
  parts!: Table<PartRow, string>;
  chapters!: Table<ChapterRow, string>;
  scenes!: Table<SceneRow, string>;
  entities!: Table<EntityRow, string>;
  matter!: Table<MatterRow, string>;
  events!: Table<EventRow, string>;
  notes!: Table<NoteRow, string>;
  images!: Table<ImageRow, [string, string]>;
  snapshots!: Table<SnapshotRow, string>;

  constructor(name = DATABASE_NAME, upTo = schemaVersions.length) {
    super(name);
    schemaVersions.slice(0, upTo).forEach((tables, i) => this.version(i + 1).stores(tables));
  }
}

let current: NovelDatabase | undefined;

/** The shared connection; the first operation opens it and brings it to the newest version. */
export function database(): NovelDatabase {
  current ??= new NovelDatabase();
  return current;
}

/** Closes the shared connection (tests use it to start from a fresh database). */
export function closeDatabase(): void {
  current?.close();
  current = undefined;
}
