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
import { contentTooDeep, flattenContent } from './nesting';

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
    for (const name of RICH_TEXT_TABLES) {
      if (schemaVersions.slice(0, upTo).some((tables) => name in tables)) this.table(name).hook('reading', shallowRow(name));
    }
  }
}

/** The tables whose rows hold editor JSON in `content`. */
const RICH_TEXT_TABLES = ['scenes', 'matter', 'notes', 'snapshots'] as const;
type RichTextTable = (typeof RICH_TEXT_TABLES)[number];

/** Rows read with content past the nesting limit, flattened, waiting to be stored so. */
const flattened = new Map<string, { table: RichTextTable; id: string; content: string }>();

/**
 * The gate every stored rich text passes on its way out of the database, whoever reads it: content
 * nested past the limit (stored before any gate kept it out) comes out as its words in plain paragraphs,
 * so no reader ever walks it.
 */
function shallowRow(table: RichTextTable) {
  return (row: unknown) => {
    const r = row as { id?: unknown; content?: unknown } | undefined;
    if (!r || typeof r.content !== 'string' || !contentTooDeep(r.content)) return row;
    const content = flattenContent(r.content);
    if (typeof r.id === 'string') flattened.set(`${table} ${r.id}`, { table, id: r.id, content });
    return { ...r, content };
  };
}

/**
 * Stores the flattened rows read since the last call, so the deep text is read only once; gives how many
 * there were.
 */
export async function keepFlattenedRows(): Promise<number> {
  const rows = [...flattened.values()];
  flattened.clear();
  const db = database();
  for (const { table, id, content } of rows) {
    try {
      await db.table(table).update(id, { content });
    } catch {
      // the flattened text is read again next time
    }
  }
  return rows.length;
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
