// The outline: a table of scenes with a column per scene field, filtered, sorted, and arranged by dragging.
import { useMemo, useState } from 'react';
import { Title } from '../ui/titles';
import { DndContext, DragOverlay } from '@dnd-kit/core';
import { SortableContext } from '@dnd-kit/sortable';
import { allScenes, getApp, showsParts, useApp } from '../store';
import { DragCard, SortableRow } from '../ui/sortable';
import { chapterDragId, chapterDropId, dragLabel, partDropId, sceneDragId } from '../binder/moves';
import type { SceneFieldDef, SceneRow } from '../db/types';
import {
  displayFieldValue,
  matchesFilters,
  nextSort,
  povField,
  readFieldValue,
  sceneColumns,
  sortByField,
  type SceneFilter,
  type SceneSort,
  type SortScope,
} from './fields';
import { FilterBar, StatusDot } from './FilterBar';
import { DropZone, dropOn, stayInPlace, usePlanningDrag } from './drag';
import './planning.css';

const words = (scenes: SceneRow[]) => scenes.reduce((n, s) => n + (s.wordCount || 0), 0).toLocaleString();

function SceneLine({
  scene,
  fields,
  chapterTitle,
  selected,
  sorting,
}: {
  scene: SceneRow;
  fields: SceneFieldDef[];
  chapterTitle?: string;
  selected: boolean;
  sorting: boolean;
}) {
  const pov = readFieldValue(scene, povField).trim();
  return (
    <SortableRow id={sceneDragId(scene.id)} disabled={sorting}>
      <div className={`outline-row${selected ? ' selected' : ''}`} data-testid="outline-scene" onClick={() => getApp().selectScene(scene.id)}>
        <div className="outline-main">
          <div className="outline-title">
            <StatusDot status={scene.status} />
            <span>
            <Title title={scene.title} kind="scene" />
          </span>
            {chapterTitle !== undefined && <span className="outline-chapter-of">· {chapterTitle}</span>}
          </div>
          {scene.synopsis ? <div className="outline-synopsis">{scene.synopsis}</div> : <div className="outline-synopsis none">Add a synopsis</div>}
        </div>
        {fields.map((f) => (
          <div key={f.id} className="outline-cell">
            {displayFieldValue(scene, f)}
          </div>
        ))}
        <div className="outline-cell pov">{pov || '—'}</div>
        <div className="outline-cell words">{scene.wordCount.toLocaleString()}</div>
      </div>
    </SortableRow>
  );
}

export function Outline() {
  const tree = useApp((s) => s.manuscript);
  const selected = useApp((s) => s.selectedSceneId);
  const [filter, setFilter] = useState<SceneFilter | null>(null);
  const [sort, setSort] = useState<SceneSort | null>(null);
  const [scope, setScope] = useState<SortScope>('chapter');
  const columns = useMemo(() => sceneColumns(tree), [tree]);
  const fields = columns.slice(0, -1);
  const scenes = useMemo(() => allScenes(tree), [tree]);
  const sortField = sort ? columns.find((c) => c.id === sort.fieldId) : undefined;
  const sorting = sortField !== undefined;
  const flat = sorting && scope === 'book';
  const parts = tree?.parts ?? [];
  const partRows = showsParts(parts);

  const pass = (list: SceneRow[]) => (filter ? list.filter((s) => matchesFilters(s, columns, [filter])) : list);
  const arrange = (list: SceneRow[]) => (sortField ? sortByField(pass(list), sortField, sort!.ascending) : pass(list));
  const chapterTitles = new Map(parts.flatMap((p) => p.chapters.map((c) => [c.id, c.title] as const)));

  const header = (f: SceneFieldDef, className: string) => {
    const arrow = sort?.fieldId === f.id && sorting ? (sort.ascending ? '↑' : '↓') : '↕';
    return (
      <button key={f.id} className={`outline-head-btn ${className}`} title={`Sort by ${f.label}`} onClick={() => setSort(nextSort(sorting ? sort : null, f.id))}>
        <span>{f.label}</span>
        <span className={arrow === '↕' ? 'dim' : ''}>{arrow}</span>
      </button>
    );
  };

  const { dragging, landing, dndProps } = usePlanningDrag(tree, (dragged, under) => {
    if (!sorting) void dropOn(tree, dragged, under, true);
  });

  const line = (s: SceneRow, chapterTitle?: string) => (
    <SceneLine key={s.id} scene={s} fields={fields} chapterTitle={chapterTitle} selected={s.id === selected} sorting={sorting} />
  );

  return (
    <div className="outline" data-testid="outline">
      <div className="outline-bar">
        <FilterBar columns={columns} scenes={scenes} filter={filter} onChange={setFilter} />
        {sorting && (
          <div className="filter-bar">
            <span className="filter-label">Sort</span>
            <select className="ui-select" aria-label="What the sort covers" value={scope} onChange={(e) => setScope(e.target.value as SortScope)}>
              <option value="chapter">Within chapters</option>
              <option value="book">Across the book</option>
            </select>
            <button className="ui-btn" title="Restore your own order" onClick={() => setSort(null)}>
              Manual order
            </button>
          </div>
        )}
        <div className="outline-head">
          <span className="outline-head-scene">Scene{flat ? ' and chapter' : ''}</span>
          {fields.map((f) => header(f, 'field'))}
          {header(povField, 'pov')}
          <span className="outline-head-words">Words</span>
        </div>
      </div>
      {flat ? (
        (() => {
          const list = arrange(scenes);
          return list.length === 0 ? <p className="panel-empty">Nothing matches that filter.</p> : list.map((s) => line(s, chapterTitles.get(s.chapterId) ?? ''));
        })()
      ) : (
        <DndContext {...dndProps}>
          {parts.map((part) => (
            <div key={part.id}>
              {partRows && part.title !== '' && (
                <div className="outline-part">
                  <span>{part.title}</span>
                  <span className="outline-total">{words(part.chapters.flatMap((c) => c.scenes))}</span>
                </div>
              )}
              <SortableContext items={part.chapters.map((c) => chapterDragId(c.id))} strategy={stayInPlace}>
                <DropZone id={partDropId(part.id)} className="outline-part-area" lit={landing === part.id}>
                  {part.chapters.map((chapter) => (
                    <div key={chapter.id}>
                      <SortableRow id={chapterDragId(chapter.id)} disabled={sorting}>
                        <div className={`outline-chapter${partRows ? ' indented' : ''}`}>
                          <span className="outline-chapter-title">{chapter.title}</span>
                          <span className="outline-total">{words(chapter.scenes)}</span>
                        </div>
                      </SortableRow>
                      <SortableContext items={chapter.scenes.map((s) => sceneDragId(s.id))} strategy={stayInPlace}>
                        <DropZone id={chapterDropId(chapter.id)} className="outline-scene-area" lit={landing === chapter.id}>
                          {arrange(chapter.scenes).map((s) => line(s))}
                        </DropZone>
                      </SortableContext>
                    </div>
                  ))}
                </DropZone>
              </SortableContext>
            </div>
          ))}
          <DragOverlay dropAnimation={null}>{dragging !== null ? <DragCard label={dragLabel(tree, dragging) ?? ''} /> : null}</DragOverlay>
        </DndContext>
      )}
    </div>
  );
}
