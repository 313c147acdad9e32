// Row types of the interface database `novel-app`.

export type Id = string;

export interface WordHistory {
  baseline: number;
  days: Record<string, number>;
}

export type SceneFieldType = 'text' | 'list' | 'checkbox';

export interface SceneFieldDef {
  id: Id;
  label: string;
  type: SceneFieldType;
  options?: string[];
}

export interface ProjectRow {
  id: Id;
  title: string;
  author: string;
  targetWords: number;
  createdAt: number;
  updatedAt: number;
  provisional?: boolean;
  wordHistory?: WordHistory;
  sceneFields?: SceneFieldDef[];
  coverImage?: string;
  bookStyle?: Record<string, unknown>;
  bookContent?: Record<string, unknown>;
  printStyle?: Record<string, unknown>;
  dictionary?: string[];
}

export interface PartRow {
  id: Id;
  projectId: Id;
  title: string;
  order: number;
  targetWords: number;
}

/** One chapter's replacements of print settings; `art` and `verso` replace the book's whole records. */
export interface ChapterOverrides {
  art?: { file: string; placement: string };
  verso?: { file: string; placement: string; when: string };
  ornament?: string;
  sceneOrnament?: string;
  dropCap?: string;
  dropCapLines?: number;
}

export interface ChapterRow {
  id: Id;
  projectId: Id;
  partId: Id;
  title: string;
  order: number;
  targetWords: number;
  numbered: boolean;
  print?: ChapterOverrides;
}

export type SceneStatus = 'todo' | 'drafting' | 'done';

export interface SceneRow {
  id: Id;
  projectId: Id;
  chapterId: Id;
  title: string;
  synopsis: string;
  content: string;
  status: SceneStatus;
  pov: string;
  wordCount: number;
  order: number;
  updatedAt: number;
  fields?: Record<Id, string>;
}

export type EntityType = 'character' | 'location' | 'item' | 'faction' | 'lore';

export interface EntityField {
  id: Id;
  group: string;
  label: string;
  value: string;
}

export interface Relationship {
  id: Id;
  targetId: Id;
  label: string;
  inverseLabel: string;
  note: string;
}

export type EntityImage = { name: string; caption: string } | string;

export interface EntityRow {
  id: Id;
  projectId: Id;
  type: EntityType;
  name: string;
  aliases: string[];
  role: string;
  summary: string;
  fields: EntityField[];
  relationships: Relationship[];
  order: number;
  createdAt: number;
  updatedAt: number;
  portraitImage?: string;
  images?: EntityImage[];
}

export type MatterPosition = 'front' | 'back';

export interface MatterRow {
  id: Id;
  projectId: Id;
  position: MatterPosition;
  kind?: string;
  title: string;
  content: string;
  order: number;
  included: boolean;
  updatedAt: number;
  includeIn?: 'ebook' | 'print';
}

export interface EventRow {
  id: Id;
  projectId: Id;
  title: string;
  whenLabel: string;
  description: string;
  entityIds: Id[];
  order: number;
  updatedAt: number;
  sceneId?: Id;
}

export interface NoteRow {
  id: Id;
  projectId: Id;
  title: string;
  content: string;
  order: number;
  updatedAt: number;
}

export type SnapshotKind = 'scene' | 'matter' | 'note';

export interface SnapshotRow {
  id: Id;
  projectId: Id;
  targetId: Id;
  targetKind: SnapshotKind;
  targetTitle: string;
  label: string;
  auto: boolean;
  content: string;
  wordCount: number;
  takenAt: number;
}

export interface ImageRow {
  projectId: Id;
  name: string;
  bytes: Uint8Array;
  mime: string;
  addedAt: number;
}

export interface ChapterNode extends ChapterRow {
  scenes: SceneRow[];
}
export interface PartNode extends PartRow {
  chapters: ChapterNode[];
}
export interface ManuscriptTree extends ProjectRow {
  parts: PartNode[];
}

/** A rich-text node as the editor writes it. */
export interface DocNode {
  type?: string;
  text?: string;
  attrs?: Record<string, unknown>;
  marks?: { type: string; attrs?: Record<string, unknown> }[];
  content?: DocNode[];
  [key: string]: unknown;
}
