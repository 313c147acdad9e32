// The shape of the one store as far as the kit knows it: the fields and actions that need no feature's
// types. The composition (`app/appStore.ts`) adds each feature's slice and the style settings to
// `AppState` by declaration merging, so features see the whole state while importing only from here.
import type { StoreApi } from 'zustand/vanilla';
import type { Touched, TouchedRows } from '../db/repository';
import type { EntityRow, EventRow, Id, ManuscriptTree, MatterRow, NoteRow, ProjectRow } from '../db/types';

export interface UndoEntry {
  label: string;
  /** Writes the change back; may return the rows it wrote, as a read would give them, so they are not read again. */
  apply: () => Promise<void | TouchedRows>;
  /** True while the rows the entry writes back are as the change left them. */
  unchanged?: () => Promise<boolean>;
  /** The rows `apply` writes, when it writes only rows that exist: undo then reads back only those. */
  touches?: Touched;
}

export type TabKind = 'scene' | 'entity' | 'project' | 'progress' | 'copies' | 'settings';
export interface Tab {
  id: string;
  label: string;
  kind: TabKind;
  entityId?: Id;
}
export interface ActiveMatch {
  documentId: Id;
  index: number;
  nonce: number;
}
export interface Sprint {
  startedAt: number;
  minutes: number;
  goal: number | null;
  startWords: number;
  endedAt: number | null;
}

export interface AppData {
  loading: boolean;
  projects: ProjectRow[];
  currentProjectId: Id | null;
  manuscript: ManuscriptTree | null;
  entities: EntityRow[];
  matter: MatterRow[];
  events: EventRow[];
  notes: NoteRow[];
  selectedSceneId: Id | null;
  selectedEntityId: Id | null;
  selectedMatterId: Id | null;
  selectedNoteId: Id | null;
  collapsedChapters: Set<Id>;
  printSection: string;
  notice: string | null;
  /** Counts notices set, so that the same text set again still counts as a new notice. */
  noticeSeq: number;
  rail: string;
  searchQuery: string;
  searchCaseSensitive: boolean;
  searchWholeWord: boolean;
  activeMatch: ActiveMatch | null;
  undoStack: UndoEntry[];
  autoLink: boolean;
  bookSeededFor: Id | null;
  filePath: string | null;
  dirty: boolean;
  /** Counts every time the project was marked unsaved, so a save can tell whether changes came in while it wrote. */
  dirtySeq: number;
  lastSavedAt: number | null;
  tabs: Tab[];
  activeTabId: string;
  importedFrom: string;
  importWarnings: string[];
  focusMode: boolean;
  sprint: Sprint | null;
}

export interface AppActions {
  load(): Promise<void>;
  switchProject(id: Id): Promise<void>;
  newProject(title: string, author?: string, targetWords?: number): Promise<Id>;
  patchProject(patch: Partial<ProjectRow>): Promise<void>;
  removeProject(id: Id): Promise<void>;
  selectScene(id: Id | null): void;
  selectMatter(id: Id | null): void;
  selectNote(id: Id | null): void;
  toggleChapterCollapsed(id: Id): void;
  setPrintSection(v: string): void;
  openTab(tab: Tab): void;
  closeTab(id: string): void;
  selectTab(id: string): void;
  setNotice(v: string | null): void;
  setRail(v: string): void;
  pushUndo(entry: UndoEntry): void;
  undo(): Promise<void>;
  setAutoLink(v: boolean): void;
  /** Writes pending style changes now; run before the project is switched, saved or closed. */
  flushStyles(): Promise<void>;
  markDirty(): void;
  markSaved(folder: string): void;
  setFocusMode(v: boolean): void;
}

/** The whole state; the composition merges the features' slices and the style settings into it. */
export interface AppState extends AppData, AppActions {}
export type AppStore = StoreApi<AppState>;
