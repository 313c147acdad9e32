// The corkboard: one card per scene, grouped by chapter, filtered by a scene field, arranged by dragging.
import { useMemo, useState } from 'react';
import { Title } from '../ui/titles';
import { DndContext, DragOverlay } from '@dnd-kit/core';
import { SortableContext } from '@dnd-kit/sortable';
import { allScenes, getApp, useApp } from '../store';
import { DragCard, SortableRow } from '../ui/sortable';
import { chapterDropId, dragLabel, parseDragId, sceneDragId } from '../binder/moves';
import type { SceneRow } from '../db/types';
import { matchesFilters, readFieldValue, povField, sceneColumns, type SceneFilter } from './fields';
import { FilterBar, StatusDot } from './FilterBar';
import { DropZone, dropOn, stayInPlace, usePlanningDrag } from './drag';
import './planning.css';

function Card({ scene, selected }: { scene: SceneRow; selected: boolean }) {
  const pov = readFieldValue(scene, povField).trim();
  return (
    <SortableRow id={sceneDragId(scene.id)}>
      <div
        className={`card${selected ? ' selected' : ''}`}
        role="button"
        tabIndex={0}
        data-testid="card"
        onClick={() => getApp().selectScene(scene.id)}
        onKeyDown={(e) => e.key === 'Enter' && getApp().selectScene(scene.id)}
      >
        <div className="card-title">
          <StatusDot status={scene.status} />
          <span>
            <Title title={scene.title} kind="scene" />
          </span>
        </div>
        {scene.synopsis ? <p className="card-synopsis">{scene.synopsis}</p> : <p className="card-synopsis none">Add a synopsis</p>}
        <div className="card-foot">
          <span className="card-pov">{pov || '—'}</span>
          <span>{scene.wordCount.toLocaleString()}</span>
        </div>
      </div>
    </SortableRow>
  );
}

export function Corkboard() {
  const tree = useApp((s) => s.manuscript);
  const selected = useApp((s) => s.selectedSceneId);
  const [filter, setFilter] = useState<SceneFilter | null>(null);
  const { dragging, landing, dndProps } = usePlanningDrag(tree, (dragged, under) => void dropOn(tree, dragged, under, false));
  const columns = useMemo(() => sceneColumns(tree), [tree]);
  const scenes = useMemo(() => allScenes(tree), [tree]);
  const chapters = (tree?.parts ?? []).flatMap((p) => p.chapters);
  const shown = chapters
    .map((c) => ({ chapter: c, scenes: filter ? c.scenes.filter((s) => matchesFilters(s, columns, [filter])) : c.scenes }))
    .filter((g) => !filter || g.scenes.length > 0);

  return (
    <div className="corkboard" data-testid="corkboard">
      <FilterBar columns={columns} scenes={scenes} filter={filter} onChange={setFilter} />
      <DndContext {...dndProps}>
        {shown.length === 0 && filter && <p className="panel-empty">No scenes match.</p>}
        {shown.map(({ chapter, scenes: cards }) => (
          <section key={chapter.id} className="card-chapter">
            <h3 className="card-chapter-title">{chapter.title}</h3>
            <SortableContext items={cards.map((s) => sceneDragId(s.id))} strategy={stayInPlace}>
              <DropZone id={chapterDropId(chapter.id)} className="card-grid" lit={landing === chapter.id}>
                {cards.length === 0 && <p className="card-empty">Drop a scene here</p>}
                {cards.map((s) => (
                  <Card key={s.id} scene={s} selected={s.id === selected} />
                ))}
              </DropZone>
            </SortableContext>
          </section>
        ))}
        <DragOverlay dropAnimation={null}>
          {dragging !== null && parseDragId(dragging).kind === 'scene' ? <DragCard label={dragLabel(tree, dragging) ?? ''} /> : null}
        </DragOverlay>
      </DndContext>
    </div>
  );
}
