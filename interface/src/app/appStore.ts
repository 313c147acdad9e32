// The one application store, assembled: each feature's slice, the reads of the features' own tables
// and the delayed write of the style settings. Actions call the repositories, record undo entries,
// reload the open project and mark it unsaved; views subscribe to single fields through `useApp`.
import { createStore, type StateCreator } from 'zustand/vanilla';
import * as repo from '../db/repository';
import type { Touched, TouchedRows } from '../db/repository';
import { replaceActions, searchActions, type ReplaceActions, type SearchActions } from '../search/slice';
import { compileActions, readCompile, type CompileActions } from '../compile/slice';
import { sprintActions, type SprintActions } from '../stats/slice';
import { matterActions, type MatterActions } from '../matter/slice';
import { noteActions, type NoteActions } from '../notes/slice';
import { eventActions, type EventActions } from '../timeline/slice';
import type { SliceKit } from '../store/kit';
import * as bibleRows from '../bible/rows';
import * as matterRepo from '../matter/repository';
import * as timelineRepo from '../timeline/repository';
import * as notesRepo from '../notes/repository';
import { flushPendingWrites, registerPendingWrite } from '../db/pending';
import { keepFlattenedRows } from '../db/database';
import { failureNotice } from '../text/failure';
import { FLATTENED } from '../db/nesting';
import { importActions, type ImportActions } from '../import/slice';
import { bibleActions, entryActions, type BibleActions, type EntryActions } from '../bible/actions';
import { manuscriptActions, type ManuscriptActions } from '../binder/slice';
import type { Id, ManuscriptTree, ProjectRow } from '../db/types';
import { CLOSED_AFTER_FAILURE, readCollapsedChapters, readPref, removePref, writeJsonPref, writePref } from '../store/prefs';
import { findScene, localDay, manuscriptWords } from '../store/selectors';
import type { AppData, AppState, AppStore, Tab, UndoEntry } from '../store/state';
import { defaultBookStyle, normaliseBookStyle, type BookStyle } from '../ebook/style';
import { defaultPrintStyle, normalisePrintStyle, type PrintStyle } from '../print/style';
import { defaultBookContent, normaliseBookContent, type BookContent, type CompileSettings } from '../compile/settings';
import { snapshotActions, type SnapshotActions } from '../snapshots/slice';
import { spliceEntities, spliceOrdered, spliceTree } from '../store/refresh';
import { sceneFieldActions, type SceneFieldActions } from '../planning/slice';

export const UNDO_LIMIT = 50;
export const STYLE_WRITE_DELAY_MS = 800;

/** The project's three style records, each owned by its feature, and the compile settings of this machine. */
export interface StyleData {
  compile: CompileSettings;
  bookStyle: BookStyle;
  bookContent: BookContent;
  printStyle: PrintStyle;
}

export interface StyleActions {
  setBookStyle(v: BookStyle): void;
  setPrintStyle(v: PrintStyle): void;
  setBookContent(partial: Partial<BookContent>): void;
  toggleBookChapter(id: Id): void;
}

type SliceActions = ImportActions & SearchActions & CompileActions & SprintActions & ManuscriptActions & EntryActions & BibleActions & ReplaceActions & MatterActions & NoteActions & EventActions & SnapshotActions & SceneFieldActions;

// The features' parts of the state join the kit's `AppState` here, above the features, so that no
// feature and nothing under them imports the composition.
declare module '../store/state' {
  interface AppState extends StyleData, StyleActions, SliceActions {}
}

const sceneTab = (): Tab => ({ id: 'scene', label: 'Scene', kind: 'scene' });

type StyleField = keyof Omit<StyleData, 'compile'>;

export function initialData(): AppData & StyleData {
  return {
    loading: true,
    projects: [],
    currentProjectId: null,
    manuscript: null,
    entities: [],
    matter: [],
    events: [],
    notes: [],
    selectedSceneId: null,
    selectedEntityId: null,
    selectedMatterId: null,
    selectedNoteId: null,
    collapsedChapters: readCollapsedChapters(),
    printSection: '',
    notice: null,
    noticeSeq: 0,
    rail: 'manuscript',
    searchQuery: '',
    searchCaseSensitive: false,
    searchWholeWord: true,
    activeMatch: null,
    undoStack: [],
    autoLink: true,
    compile: readCompile(),
    bookStyle: defaultBookStyle(),
    bookContent: defaultBookContent(),
    printStyle: defaultPrintStyle(),
    bookSeededFor: null,
    filePath: null,
    dirty: false,
    dirtySeq: 0,
    lastSavedAt: null,
    tabs: [sceneTab()],
    activeTabId: 'scene',
    importedFrom: '',
    importWarnings: [],
    focusMode: false,
    sprint: null,
  };
}

/**
 * The project to show: the current one, else the one remembered from the last run, else the most recently
 * changed; never by itself the project the writer closed from the error screen (the next other one, or
 * the start screen, instead) until the writer opens it again.
 */
async function startingProject(current: Id | null): Promise<ProjectRow | undefined> {
  if (current) return repo.findProject(current);
  const closed = readPref(CLOSED_AFTER_FAILURE);
  const remembered = readPref('projectId');
  const found = await repo.findProject(remembered === closed ? null : remembered);
  if (!found || found.id !== closed) return found;
  return (await repo.listProjects()).find((p) => p.id !== closed);
}

const fingerprint = (v: unknown) => JSON.stringify(v ?? null);

/**
 * Fills `into` with the whole state and actions (the program's one store, at start-up), or makes a new
 * store with them (each test's own).
 */
export function createAppStore(into?: AppStore): AppStore {
  // Style fields waiting for their write, by project.
  const pendingStyles = new Map<Id, Partial<Record<StyleField, unknown>>>();
  let styleTimer: ReturnType<typeof setTimeout> | undefined;

  const compose: StateCreator<AppState> = (rawSet, get) => {
    // Every notice set, even a repeat of the one showing, is numbered so the notice line restarts its wait.
    const set: typeof rawSet = ((partial: Parameters<typeof rawSet>[0], replace?: boolean) => {
      let next = typeof partial === 'function' ? partial(get()) : partial;
      if (next && 'dirty' in next && next.dirty === true) next = { ...next, dirtySeq: get().dirtySeq + 1 };
      if (next && 'notice' in next && next.notice !== null) rawSet({ ...next, noticeSeq: get().noticeSeq + 1 } as AppState, replace as false);
      else rawSet(next as AppState, replace as false);
    }) as typeof rawSet;
    const commit = async () => {
      await get().load();
      set({ dirty: true });
    };
    // Reads of the database overlap when changes come quickly (a save per pause in typing, a reload
    // another action asked for). What they read is shown in the order they began: one that read earlier
    // must never replace what a later one already showed, or the editor would take older text back.
    let lastTurn: Promise<void> = Promise.resolve();
    const takeTurn = () => {
      const before = lastTurn;
      let release!: () => void;
      lastTurn = new Promise<void>((resolve) => (release = resolve));
      return { ready: () => before, release };
    };

    /**
     * Writes today's word total into the project's history when it differs (the history the progress
     * view draws), and shows the project row written on the manuscript shown, if it is still `tree`.
     */
    const recordWords = async (projectId: Id, tree: ManuscriptTree): Promise<void> => {
      const total = manuscriptWords(tree);
      const history = tree.wordHistory ?? { baseline: total, days: {} };
      const today = localDay();
      if (history.days[today] === total) return;
      await repo.updateProject(projectId, { wordHistory: { ...history, days: { ...history.days, [today]: total } } });
      const projects = await repo.listProjects();
      set({ projects });
      const project = projects.find((p) => p.id === projectId);
      if (project && get().manuscript === tree) set({ manuscript: { ...project, parts: tree.parts } });
    };

    /**
     * Reads back the rows a change wrote and lays them over the store: the state a full reload would
     * give, without reading every scene of the book. A row that came, went or moved falls back to the
     * reload of the lists it belongs to.
     */
    const refresh = async (touched: Touched, written?: TouchedRows) => {
      const projectId = get().currentProjectId;
      if (!projectId || !get().manuscript) return get().load();
      const turn = takeTurn();
      let manuscript: ManuscriptTree | null;
      try {
        const rows = written ?? (await repo.readTouched(projectId, touched));
        await turn.ready();
        manuscript = await layOver(projectId, rows);
      } finally {
        turn.release();
      }
      // A project switched meanwhile, or rows that came, went or moved in the manuscript: read it all.
      if (!manuscript) return get().load();
      await recordWords(projectId, manuscript);
    };

    /** Lays rows read for `projectId` over the store; gives the manuscript shown, or null when they don't fit it. */
    const layOver = async (projectId: Id, rows: TouchedRows): Promise<ManuscriptTree | null> => {
      // The store as it stands now: other actions may have set it while the rows were read.
      const now = get();
      if (now.currentProjectId !== projectId || !now.manuscript) return null;
      const manuscript = spliceTree(now.manuscript, rows);
      if (!manuscript) return null;
      const patch: Partial<AppData> = { manuscript };
      const lists = [
        ['matter', spliceOrdered(now.matter, rows.matter, (r) => `${r.position} ${r.order}`), () => matterRepo.listMatter(projectId)],
        ['notes', spliceOrdered(now.notes, rows.notes), () => notesRepo.listNotes(projectId)],
        ['events', spliceOrdered(now.events, rows.events), () => timelineRepo.listEvents(projectId)],
        ['entities', spliceEntities(now.entities, rows.entities), () => bibleRows.listEntities(projectId)],
      ] as const;
      for (const [field, laid, reread] of lists) {
        const list = laid ?? (await reread());
        if (list !== now[field]) Object.assign(patch, { [field]: list });
      }
      if (rows.project) patch.projects = await repo.listProjects();
      set(patch);
      return manuscript;
    };

    /** Marks the project changed after `refresh` has laid the written rows over the store. */
    const commitRows = async (touched: Touched, written?: TouchedRows) => {
      await refresh(touched, written);
      set({ dirty: true });
    };

    /**
     * Runs a change and pushes its undo entry. `watch` reads the rows the entry would write back;
     * undo refuses when they differ from what the change left, so later work is never overwritten.
     */
    const undoable = async (label: string, apply: UndoEntry['apply'], watch?: () => Promise<unknown>, touches?: Touched) => {
      const after = watch ? fingerprint(await watch()) : undefined;
      get().pushUndo({
        label,
        apply,
        unchanged: watch ? async () => fingerprint(await watch()) === after : undefined,
        touches,
      });
    };

    const closeCopiesTab = (): Partial<AppData> => {
      const { tabs, activeTabId } = get();
      if (!tabs.some((t) => t.id === 'copies')) return {};
      return { tabs: tabs.filter((t) => t.id !== 'copies'), activeTabId: activeTabId === 'copies' ? 'scene' : activeTabId };
    };

    // What each feature's slice works with.
    const kit: SliceKit = { get, set, commit, commitRows, undoable, closeCopiesTab };

    const writeStyles = async () => {
      clearTimeout(styleTimer);
      styleTimer = undefined;
      const batch = [...pendingStyles.entries()];
      pendingStyles.clear();
      for (const [projectId, fields] of batch) await repo.updateProject(projectId, fields as Partial<ProjectRow>);
    };

    // A save, switch or close sends the style settings still waiting on the timer with the other pending writes.
    registerPendingWrite(writeStyles, 'styles');

    const scheduleStyle = (field: StyleField, value: unknown) => {
      const projectId = get().currentProjectId;
      if (projectId) pendingStyles.set(projectId, { ...pendingStyles.get(projectId), [field]: value });
      clearTimeout(styleTimer);
      styleTimer = setTimeout(() => void writeStyles(), STYLE_WRITE_DELAY_MS);
    };

    const resetView = (): Partial<AppData> => ({
      selectedSceneId: null,
      selectedEntityId: null,
      selectedMatterId: null,
      selectedNoteId: null,
      tabs: [sceneTab()],
      activeTabId: 'scene',
    });

    return {
      ...initialData(),

      async load() {
        const turn = takeTurn();
        let shown: { projectId: Id; tree: ManuscriptTree } | undefined;
        try {
          const project = await startingProject(get().currentProjectId);
          if (!project) {
            await turn.ready();
            removePref('projectId');
            set({
              manuscript: null,
              entities: [],
              projects: [],
              currentProjectId: null,
              selectedSceneId: null,
              selectedEntityId: null,
              loading: false,
            });
            return;
          }
          writePref('projectId', project.id);
          if (get().bookSeededFor !== project.id) {
            set({
              bookStyle: normaliseBookStyle(project.bookStyle),
              bookContent: normaliseBookContent(project.bookContent),
              printStyle: normalisePrintStyle(project.printStyle, project.bookStyle),
              bookSeededFor: project.id,
            });
          }
          const repairs: string[] = [];
          const [tree, entities, matter, events, notes, projects] = await Promise.all([
            repo.loadManuscript(project.id, (notice) => repairs.push(notice)),
            bibleRows.listEntities(project.id),
            matterRepo.listMatter(project.id),
            timelineRepo.listEvents(project.id),
            notesRepo.listNotes(project.id),
            repo.listProjects(),
          ]);
          if (await keepFlattenedRows()) repairs.push(FLATTENED);
          await turn.ready();
          const selected = get().selectedSceneId;
          const selectedSceneId =
            tree && selected && findScene(tree, selected) ? selected : (tree?.parts[0]?.chapters[0]?.scenes[0]?.id ?? null);
          set({
            manuscript: tree ?? null,
            entities,
            matter,
            events,
            notes,
            projects,
            currentProjectId: project.id,
            loading: false,
            selectedSceneId,
          });
          if (repairs.length) set({ notice: repairs.join(' ') });
          if (tree) shown = { projectId: project.id, tree };
        } finally {
          turn.release();
        }
        if (shown) await recordWords(shown.projectId, shown.tree);
      },

      async switchProject(id) {
        await flushPendingWrites();
        if (readPref(CLOSED_AFTER_FAILURE) === id) removePref(CLOSED_AFTER_FAILURE);
        writePref('projectId', id);
        set({ undoStack: [], currentProjectId: id, ...resetView() });
        await get().load();
      },

      async newProject(title, author = '', targetWords = 90000) {
        const project = await repo.createProject(title, author, targetWords);
        await get().switchProject(project.id);
        return project.id;
      },

      async patchProject(patch) {
        const id = get().currentProjectId;
        if (!id) return;
        await repo.updateProject(id, patch);
        await commitRows({ project: true });
      },

      async removeProject(id) {
        await flushPendingWrites();
        await repo.deleteProject(id);
        const first = (await repo.listProjects())[0];
        set({ currentProjectId: first?.id ?? null, ...resetView() });
        await get().load();
      },

      ...importActions(kit),

      ...manuscriptActions(kit),
      ...replaceActions(kit),
      ...matterActions(kit),
      ...noteActions(kit),
      ...eventActions(kit),

      // ---- story bible ----

      ...entryActions(kit),
      ...bibleActions(kit),

      // ---- selection, tabs and the rest ----

      selectScene(id) {
        const tree = get().manuscript;
        const chapter = tree?.parts.flatMap((p) => p.chapters).find((c) => c.scenes.some((s) => s.id === id));
        const patch: Partial<AppData> = { ...closeCopiesTab(), selectedSceneId: id, selectedMatterId: null };
        if (chapter && get().collapsedChapters.has(chapter.id)) {
          const collapsed = new Set(get().collapsedChapters);
          collapsed.delete(chapter.id);
          writeJsonPref('collapsedChapters', [...collapsed]);
          patch.collapsedChapters = collapsed;
        }
        set(patch);
      },

      selectMatter: (selectedMatterId) => set({ ...closeCopiesTab(), selectedMatterId }),
      selectNote: (selectedNoteId) => set({ ...closeCopiesTab(), selectedNoteId }),

      toggleChapterCollapsed(id) {
        const collapsed = new Set(get().collapsedChapters);
        if (collapsed.has(id)) collapsed.delete(id);
        else collapsed.add(id);
        writeJsonPref('collapsedChapters', [...collapsed]);
        set({ collapsedChapters: collapsed });
      },

      setPrintSection: (printSection) => set({ printSection }),

      openTab(tab) {
        const { tabs } = get();
        set({ tabs: tabs.some((t) => t.id === tab.id) ? tabs : [...tabs, tab], activeTabId: tab.id });
      },

      closeTab(id) {
        if (id === 'scene') return;
        const { tabs, activeTabId } = get();
        const at = tabs.findIndex((t) => t.id === id);
        if (at < 0) return;
        const rest = tabs.filter((t) => t.id !== id);
        const active = activeTabId === id ? (rest[at] ?? rest[at - 1] ?? rest[0]).id : activeTabId;
        set({ tabs: rest, activeTabId: active });
      },

      selectTab: (activeTabId) => set({ activeTabId }),
      setNotice: (notice) => set({ notice }),
      setRail: (rail) => set({ rail }),
      ...searchActions(kit),

      pushUndo: (entry) => set({ undoStack: [...get().undoStack, entry].slice(-UNDO_LIMIT) }),

      async undo() {
        const stack = get().undoStack;
        const entry = stack[stack.length - 1];
        if (!entry) {
          set({ notice: 'Nothing to undo.' });
          return;
        }
        set({ undoStack: stack.slice(0, -1) });
        await flushPendingWrites('editor');
        let written: Awaited<ReturnType<UndoEntry['apply']>>;
        try {
          if (entry.unchanged && !(await entry.unchanged())) {
            set({ notice: `Could not undo ${entry.label}: it has changed since, so nothing was undone.` });
            return;
          }
          written = await entry.apply();
        } catch (e) {
          // The step stays to be tried again (a worker that did it may have stopped), and the writer is told.
          set({ undoStack: [...get().undoStack, entry].slice(-UNDO_LIMIT), notice: `Could not undo ${entry.label}: ${failureNotice(e)}` });
          return;
        }
        if (entry.touches) await refresh(entry.touches, written && written.scenes instanceof Map ? written : undefined);
        else await get().load();
        set({ dirty: true, notice: `Undid ${entry.label}` });
      },

      setAutoLink: (autoLink) => set({ autoLink }),

      ...compileActions(kit),

      setBookStyle(bookStyle) {
        set({ bookStyle, dirty: true });
        scheduleStyle('bookStyle', bookStyle);
      },

      setPrintStyle(printStyle) {
        set({ printStyle, dirty: true });
        scheduleStyle('printStyle', printStyle);
      },

      setBookContent(partial) {
        const bookContent = { ...get().bookContent, ...partial };
        set({ bookContent, dirty: true });
        scheduleStyle('bookContent', bookContent);
      },

      toggleBookChapter(id) {
        const ids = get().bookContent.excludedChapterIds;
        get().setBookContent({ excludedChapterIds: ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id] });
      },

      flushStyles: writeStyles,
      markDirty: () => set({ dirty: true }),
      markSaved: (filePath) => set({ filePath, dirty: false, lastSavedAt: Date.now() }),
      setFocusMode: (focusMode) => set({ focusMode }),

      ...sprintActions(kit),
      ...snapshotActions(kit),
      ...sceneFieldActions(kit),
    };
  };
  if (!into) return createStore<AppState>()(compose);
  into.setState(compose(into.setState, into.getState, into), true);
  return into;
}
