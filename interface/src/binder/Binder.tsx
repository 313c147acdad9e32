// The Manuscript rail's sidebar: the book's parts, chapters and scenes between the front and back
// matter, with adding, renaming, deleting, folding, a name filter, the jump list and dragging scenes.
import { memo, startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import {
  DndContext,
  DragOverlay,
  KeyboardSensor,
  MeasuringStrategy,
  PointerSensor,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragMoveEvent,
  type DragStartEvent,
  type UniqueIdentifier,
} from '@dnd-kit/core';
import { SortableContext, sortableKeyboardCoordinates } from '@dnd-kit/sortable';
import { ChevronDown, X } from 'lucide-react';
import { filterBinder, getApp, manuscriptWords, showsParts, useApp } from '../store';
import type { ChapterNode, Id, PartNode, SceneRow } from '../db/types';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, TYPING_PAUSE_MS } from '../ui/LiveField';
import { useConfirm } from '../ui/Modal';
import { DragCard, SortableRow } from '../ui/sortable';
import { focusText } from '../editor/SceneEditor';
import { focusWhenReady } from '../ui/focus';
import { dragInstructions, manuscriptAnnouncements } from './announce';
import { binderCollision, chapterDropId, dragLabel, sceneDragId, sceneDropTarget } from './moves';
import { foldedSummary, groupedNumber, hiddenScenesKey, shownIds } from './tree';
import { JumpList } from './JumpList';
import './binder.css';
import './icons.css';

// Icons of the rows as single elements, so rows that re-render (a filter keystroke, a drag) keep them.
const icons = {
  plus13: <span className="row-icon plus" aria-hidden />,
  plus14: <span className="row-icon lg plus" aria-hidden />,
  trash: <span className="row-icon trash" aria-hidden />,
  folded: <span className="row-icon right" aria-hidden />,
  open: <span className="row-icon down" aria-hidden />,
};

// Options that stay the same object: new ones would hand every row new drag listeners on each render.
const pointerOptions = { activationConstraint: { distance: 4 } };
const keyboardOptions = { coordinateGetter: sortableKeyboardCoordinates };

/** Rows keep their places while dragging; the drop moves them. */
const noShift = () => null;
// Rows hold still during a drag, so the zones are measured when it starts and whenever rows come or go
// while it runs; measuring on every change outside a drag would force a layout per keystroke of the filter.
const measuring = { droppable: { strategy: MeasuringStrategy.WhileDragging } };

/** Only the chapters holding the scene are told which is selected, so a switch redraws two chapters, not all. */
const holdsScene = (chapter: ChapterNode, sceneId: Id | null) => sceneId !== null && chapter.scenes.some((s) => s.id === sceneId);

/** Rows shown by the first render of a long book: about a screenful. */
const FIRST_ROWS = 24;

function chaptersOfFirstRows(parts: PartNode[]): Set<Id> {
  const ids = new Set<Id>();
  let rows = 0;
  for (const p of parts)
    for (const c of p.chapters) {
      if (rows >= FIRST_ROWS) return ids;
      ids.add(c.id);
      rows += 1 + c.scenes.length;
    }
  return ids;
}

/** Scrolls a row of the binder, found by the id it shows, to the middle of the list. */
export function scrollRowToMiddle(root: HTMLElement | null, id: Id) {
  root?.querySelector(`[data-binder-id="${CSS.escape(id)}"]`)?.scrollIntoView({ block: 'center' });
}

/** The keyboard goes to a new row's title with its text chosen, so typing names the row at once. */
function focusNewTitle(rowId: Id | null | undefined, field: string) {
  if (rowId) focusWhenReady(() => document.querySelector<HTMLElement>(`[data-binder-id="${CSS.escape(rowId)}"] ${field}`), { select: true });
}

const addScene = (chapterId: Id) => void getApp().addScene(chapterId).then(() => focusNewTitle(getApp().selectedSceneId, '.binder-scene-title'));

const addChapter = (partId: Id) =>
  void getApp()
    .addChapter(partId)
    .then(() => focusNewTitle(getApp().manuscript?.parts.find((p) => p.id === partId)?.chapters.at(-1)?.id, '.binder-chapter-title'));

/** The project switcher the binder's title opens; the shell, which composes the window, hands it in. */
export type SwitcherSlot = (where: { anchor: RefObject<HTMLElement | null>; onClose: () => void }) => ReactNode;

/** A list of front or back matter pages, found by the binder's filter; the shell hands it in. */
export type MatterSlot = (where: { position: 'front' | 'back'; find: string }) => ReactNode;

export function Binder({ switcher, matter }: { switcher: SwitcherSlot; matter: MatterSlot }) {
  const tree = useApp((s) => s.manuscript);
  const selectedSceneId = useApp((s) => s.selectedSceneId);
  const selectedMatterId = useApp((s) => s.selectedMatterId);
  const collapsed = useApp((s) => s.collapsedChapters);
  const [query, setQuery] = useState('');
  const [frozen, setFrozen] = useState<Set<Id> | null>(null);
  const [dragging, setDragging] = useState<UniqueIdentifier | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const pointer = useRef<{ x: number; y: number } | null>(null);
  const { ask, dialog } = useConfirm();

  const filtering = query.trim() !== '';
  // Rows the filter leaves out stay mounted but hidden: a keystroke then flips a few rows instead of
  // building or tearing down the whole tree.
  const shown = useMemo(() => (tree && filtering ? shownIds(filterBinder(tree, query)) : null), [tree, filtering, query]);
  const visible = frozen && filtering ? frozen : shown;
  const parts = tree?.parts ?? [];
  // A long book opens with the chapters of its first rows; the rest follow in an interruptible render,
  // so opening the binder never holds a frame for the whole tree.
  const [whole, setWhole] = useState(false);
  useEffect(() => {
    if (whole) return;
    const frame = requestAnimationFrame(() => startTransition(() => setWhole(true)));
    return () => cancelAnimationFrame(frame);
  }, [whole]);
  const firstChapters = useMemo(() => (whole ? null : chaptersOfFirstRows(parts)), [whole, parts]);
  const titledParts = tree ? showsParts(tree.parts) : false;

  // The selected row comes into view, as little as needed.
  useLayoutEffect(() => {
    const id = selectedMatterId ?? selectedSceneId;
    root.current?.querySelector(`[data-binder-id="${CSS.escape(id ?? '')}"]`)?.scrollIntoView({ block: 'nearest' });
  }, [selectedSceneId, selectedMatterId, whole]);

  const sensors = useSensors(useSensor(PointerSensor, pointerOptions), useSensor(KeyboardSensor, keyboardOptions));
  const announcing = useMemo(() => ({ announcements: manuscriptAnnouncements(() => getApp().manuscript), screenReaderInstructions: dragInstructions }), []);

  const onDragStart = (e: DragStartEvent) => {
    setDragging(e.active.id);
    pointer.current = null;
  };
  const onDragMove = (e: DragMoveEvent) => {
    const start = e.activatorEvent as PointerEvent;
    pointer.current = typeof start.clientX === 'number' ? { x: start.clientX + e.delta.x, y: start.clientY + e.delta.y } : null;
  };
  const onDragEnd = (e: DragEndEvent) => {
    setDragging(null);
    // A release outside the list lands nowhere, whatever candidate is nearest.
    const box = list.current?.getBoundingClientRect();
    const p = pointer.current;
    if (p && box && (p.x < box.left || p.x > box.right || p.y < box.top || p.y > box.bottom)) return;
    const tree = getApp().manuscript;
    const move = sceneDropTarget(tree, e.active.id, e.over?.id);
    if (!move) return;
    const from = tree?.parts.flatMap((p) => p.chapters).find((c) => c.scenes.some((s) => s.id === move.sceneId));
    const byKeyboard = e.activatorEvent instanceof KeyboardEvent;
    void getApp()
      .moveScene(move.sceneId, move.chapterId, move.index)
      .then(() => {
        // A row moved to another chapter is built anew there, and its old grip, which had the keyboard,
        // is gone; the keyboard follows it to the new one.
        if (byKeyboard && from?.id !== move.chapterId) focusWhenReady(() => movedGrip(move.chapterId, move.sceneId));
      });
  };

  // While a title field in the list has the focus, the rows shown stay as they were when it arrived.
  const onFocus = (e: FocusEvent) => {
    if (filtering && e.target instanceof HTMLInputElement && shown) setFrozen(shown);
  };
  const onBlur = () => setFrozen(null);

  // The rows are memoised, so they are handed callbacks that never change.
  const askRef = useRef(ask);
  askRef.current = ask;
  const deleteScene = useCallback(async (scene: SceneRow) => {
    if (await askRef.current('Delete this scene?', `"${scene.title}" and its text will be removed.`)) await getApp().removeScene(scene.id);
  }, []);
  const deleteChapter = useCallback(async (chapter: ChapterNode) => {
    if (await askRef.current('Delete this chapter?', `"${chapter.title}" and its scenes will be removed.`)) await getApp().removeChapter(chapter.id);
  }, []);
  const deletePart = async (part: PartNode) => {
    if (await ask('Delete this part?', `"${part.title}" and its chapters will be removed.`)) await getApp().removePart(part.id);
  };

  if (!tree) return <p className="panel-empty">Loading…</p>;

  return (
    <div className="binder" ref={root}>
      <BinderHead switcher={switcher} />
      <div className="binder-find">
        <div className="binder-filter">
          <input
            className="binder-filter-field"
            placeholder="Find by name"
            aria-label="Filter the manuscript by name"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') setQuery('');
            }}
          />
          {query !== '' && (
            <button className="ui-icon-btn ui-icon-btn-sm" title="Clear (Esc)" aria-label="Clear the filter" onClick={() => setQuery('')}>
              <X size={13} aria-hidden />
            </button>
          )}
        </div>
        <JumpList
          onPick={() => setQuery('')}
          scrollTo={(id) => requestAnimationFrame(() => scrollRowToMiddle(root.current, id))}
        />
      </div>
      <div className="binder-scroll" ref={list} onFocus={onFocus} onBlur={onBlur} onKeyDown={moveBetweenTitles}>
        {matter({ position: 'front', find: query })}
        <DndContext
          sensors={sensors}
          collisionDetection={binderCollision}
          measuring={measuring}
          onDragStart={onDragStart}
          onDragMove={onDragMove}
          onDragEnd={onDragEnd}
          onDragCancel={() => setDragging(null)}
          accessibility={announcing}
        >
          {visible && visible.size === 0 && <p className="binder-none">Nothing by that name.</p>}
          {parts.map((part) => (
            <section key={part.id} className="binder-part" data-binder-id={part.id} hidden={visible ? !visible.has(part.id) : undefined}>
              {!filtering ? (
                <div className="binder-part-head">
                  {titledParts && part.title !== '' ? (
                    <LiveInput
                      className="binder-part-title"
                      aria-label="Part title"
                      value={part.title}
                      pause={TYPING_PAUSE_MS}
                      onText={(title) => getApp().patchPart(part.id, { title })}
                      target={{ kind: 'part', id: part.id, key: '' }}
                      onKeyDown={leaveOnEnterOrEscape}
                    />
                  ) : (
                    <span className="binder-part-title">Chapters</span>
                  )}
                  {titledParts && (
                    <button
                      className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger row-tool"
                      title="Delete part"
                      aria-label="Delete part"
                      onClick={() => void deletePart(part)}
                    >
                      {icons.trash}
                    </button>
                  )}
                  <button
                    className="ui-icon-btn ui-icon-btn-sm"
                    title={titledParts && part.title !== '' ? `New chapter in ${part.title}` : 'New chapter'}
                    aria-label={titledParts && part.title !== '' ? `New chapter in ${part.title}` : 'New chapter'}
                    onClick={() => addChapter(part.id)}
                  >
                    {icons.plus14}
                  </button>
                </div>
              ) : (
                titledParts && part.title !== '' && <div className="binder-part-head binder-part-title">{part.title}</div>
              )}
              {(firstChapters ? part.chapters.filter((c) => firstChapters.has(c.id)) : part.chapters).map((chapter) => (
                <Chapter
                  key={chapter.id}
                  chapter={chapter}
                  hidden={visible ? !visible.has(chapter.id) : false}
                  hiddenScenes={visible ? hiddenScenesKey(chapter.scenes, visible) : ''}
                  folded={!filtering && collapsed.has(chapter.id)}
                  filtering={filtering}
                  selectedSceneId={holdsScene(chapter, selectedSceneId) ? selectedSceneId : null}
                  selectedMatter={selectedMatterId !== null}
                  onDeleteScene={deleteScene}
                  onDeleteChapter={deleteChapter}
                />
              ))}
            </section>
          ))}
          <DragOverlay dropAnimation={null}>{dragging !== null ? <DragCard label={dragLabel(tree, dragging) ?? ''} /> : null}</DragOverlay>
        </DndContext>
        {!filtering && (
          <button className="ui-btn ui-btn-block binder-new-part" onClick={() => void getApp().addPart()}>
            {icons.plus13} New part
          </button>
        )}
        {matter({ position: 'back', find: query })}
      </div>
      {dialog}
    </div>
  );
}

function BinderHead({ switcher }: { switcher: SwitcherSlot }) {
  const title = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId)?.title ?? '');
  const words = useApp((s) => manuscriptWords(s.manuscript));
  const target = useApp((s) => s.manuscript?.targetWords ?? 0);
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  return (
    <div className="binder-head">
      <button ref={anchor} className="project-title" title={title} aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>{title}</span>
        <ChevronDown size={14} aria-hidden />
      </button>
      {open && switcher({ anchor, onClose: () => setOpen(false) })}
      <div className="binder-words">
        {groupedNumber(words)} of {groupedNumber(target)} words
      </div>
    </div>
  );
}

/** The grip of a scene's row inside a chapter. */
function movedGrip(chapterId: Id, sceneId: Id): HTMLElement | null {
  const row = document.querySelector(`[data-binder-id="${CSS.escape(chapterId)}"] [data-binder-id="${CSS.escape(sceneId)}"]`);
  return row?.closest('.sortable-row')?.querySelector<HTMLElement>('.sortable-handle') ?? null;
}

/** Up and Down move between the title fields of the list, as through the rows of a tree. */
function moveBetweenTitles(e: KeyboardEvent<HTMLDivElement>) {
  if ((e.key !== 'ArrowDown' && e.key !== 'ArrowUp') || !(e.target instanceof HTMLInputElement) || e.altKey || e.ctrlKey || e.metaKey) return;
  const fields = [...e.currentTarget.querySelectorAll<HTMLInputElement>('input.binder-title')];
  const at = fields.indexOf(e.target);
  if (at < 0) return;
  const next = fields[at + (e.key === 'ArrowDown' ? 1 : -1)];
  if (!next) return;
  e.preventDefault();
  next.focus();
}

interface ChapterProps {
  chapter: ChapterNode;
  hidden: boolean;
  /** The ids of the chapter's scenes the filter leaves out, joined by spaces: one text, so a keystroke
   * that leaves them as they were leaves the chapter alone. */
  hiddenScenes: string;
  folded: boolean;
  filtering: boolean;
  selectedSceneId: Id | null;
  selectedMatter: boolean;
  onDeleteScene: (scene: SceneRow) => void;
  onDeleteChapter: (chapter: ChapterNode) => void;
}

const Chapter = memo(function Chapter({
  chapter,
  hidden,
  hiddenScenes,
  folded,
  filtering,
  selectedSceneId,
  selectedMatter,
  onDeleteScene,
  onDeleteChapter,
}: ChapterProps) {
  const hiddenIds = useMemo(() => new Set(hiddenScenes === '' ? [] : hiddenScenes.split(' ')), [hiddenScenes]);
  // The same scenes give the same list, so a filter keystroke that keeps them leaves the rows alone.
  const key = chapter.scenes.map((s) => s.id).join(' ');
  const ids = useMemo(() => (key === '' ? [] : key.split(' ').map(sceneDragId)), [key]);
  return (
    <div className="binder-chapter" data-binder-id={chapter.id} hidden={hidden}>
      <div className="binder-chapter-row">
        <button
          className="binder-fold"
          aria-label={folded ? 'Expand chapter' : 'Collapse chapter'}
          aria-expanded={!folded}
          onClick={() => getApp().toggleChapterCollapsed(chapter.id)}
        >
          {folded ? icons.folded : icons.open}
        </button>
        <LiveInput
          className="binder-title binder-chapter-title"
          aria-label="Chapter title"
          placeholder="Untitled chapter"
          value={chapter.title}
          title={chapter.title || undefined}
          pause={TYPING_PAUSE_MS}
          onText={(title) => getApp().renameChapter(chapter.id, title)}
          target={{ kind: 'chapter', id: chapter.id, key: 'title' }}
          onKeyDown={leaveOnEnterOrEscape}
        />
        <span className="row-tools">
          <button className="ui-icon-btn ui-icon-btn-sm" title="New scene" aria-label="New scene" onClick={() => addScene(chapter.id)}>
            {icons.plus13}
          </button>
          <button className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger" title="Delete chapter" aria-label="Delete chapter" onClick={() => onDeleteChapter(chapter)}>
            {icons.trash}
          </button>
        </span>
      </div>
      {folded ? (
        <div className="binder-folded">{foldedSummary(chapter.scenes)}</div>
      ) : (
        <ChapterZone chapterId={chapter.id}>
          <SortableContext items={ids} strategy={noShift}>
            {chapter.scenes.map((scene) => (
              <Scene
                key={scene.id}
                scene={scene}
                hidden={hiddenIds.has(scene.id)}
                selected={!selectedMatter && scene.id === selectedSceneId}
                onDelete={onDeleteScene}
              />
            ))}
          </SortableContext>
          {chapter.scenes.length === 0 && !filtering && (
            <button className="ui-btn binder-empty-new" onClick={() => addScene(chapter.id)}>
              {icons.plus13} New scene
            </button>
          )}
        </ChapterZone>
      )}
    </div>
  );
}, sameChapterRows);

/** A save changes a scene's text and count, which a scene row does not show. */
const sameSceneRow = (a: SceneRow, b: SceneRow) => a === b || (a.id === b.id && a.title === b.title && a.status === b.status);

/** The chapter's rows show the same: its title, and its scenes' titles and states (and words, when folded). */
function sameChapterRows(a: ChapterProps, b: ChapterProps): boolean {
  const keys = Object.keys(a) as (keyof ChapterProps)[];
  if (keys.some((k) => k !== 'chapter' && a[k] !== b[k])) return false;
  const x = a.chapter;
  const y = b.chapter;
  if (x === y) return true;
  if (x.id !== y.id || x.title !== y.title || x.scenes.length !== y.scenes.length) return false;
  return x.scenes.every((s, i) => sameSceneRow(s, y.scenes[i]) && (!a.folded || s.wordCount === y.scenes[i].wordCount));
}

function ChapterZone({ chapterId, children }: { chapterId: Id; children: React.ReactNode }) {
  const { setNodeRef, isOver } = useDroppable({ id: chapterDropId(chapterId) });
  return (
    <div ref={setNodeRef} className={`binder-zone${isOver ? ' over' : ''}`} data-testid="chapter-zone">
      {children}
    </div>
  );
}

interface SceneProps {
  scene: SceneRow;
  hidden: boolean;
  selected: boolean;
  onDelete: (scene: SceneRow) => void;
}

const Scene = memo(function Scene({ scene, hidden, selected, onDelete }: SceneProps) {
  // A row the filter leaves out has no size on screen, so it is no drop candidate.
  return (
    <div className="binder-slot" hidden={hidden}>
      <SortableRow id={sceneDragId(scene.id)}>
        <div className={`binder-scene${selected ? ' selected' : ''}`} data-binder-id={scene.id} onClick={() => getApp().selectScene(scene.id)}>
          <span className={`scene-dot ${scene.status}`} aria-hidden />
          <LiveInput
            className="binder-title binder-scene-title"
            aria-label="Scene title"
            placeholder="Untitled scene"
            value={scene.title}
            title={scene.title || undefined}
            pause={TYPING_PAUSE_MS}
            onText={(title) => getApp().renameScene(scene.id, title)}
            target={{ kind: 'scene', id: scene.id, key: 'title' }}
            onFocus={() => {
              if (getApp().selectedSceneId !== scene.id || getApp().selectedMatterId !== null) getApp().selectScene(scene.id);
            }}
            onKeyDown={(e) => {
              // Enter opens the scene for writing: the caret goes to its text.
              const enter = e.key === 'Enter';
              leaveOnEnterOrEscape(e);
              if (enter) focusText();
            }}
          />
          <span className="row-tools">
            <button
              className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger"
              title="Delete scene"
              aria-label="Delete scene"
              onClick={(e) => {
                e.stopPropagation();
                onDelete(scene);
              }}
            >
              {icons.trash}
            </button>
          </span>
        </div>
      </SortableRow>
    </div>
  );
}, (a, b) => a.hidden === b.hidden && a.selected === b.selected && a.onDelete === b.onDelete && sameSceneRow(a.scene, b.scene));
