// The timeline rail's centre: the story's events in the order they happened, arranged by dragging.
import { useMemo, useState } from 'react';
import { DndContext, DragOverlay, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { Plus, Trash2, X } from 'lucide-react';
import { allScenes, getApp, useApp } from '../store';
import { DragCard, SortableRow, listAnnouncements } from '../ui/sortable';
import { dragInstructions } from '../binder/announce';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { usePlanningSensors } from '../planning/drag';
import type { EntityRow, Id } from '../db/types';
import { dropIndex, filterOn, type TimelineRow } from './timeline';
import { useTimeline } from './useTimeline';
import { LiveInput, LiveTextArea } from '../ui/LiveField';
import './timeline.css';

/** The time's box: its text's width, shrinking no lower than a readable width, or its own if that is less. */
function whenWidth(label: string): { width: string; minWidth: string } {
  const chars = Math.max(4, label.length) + 2;
  return { width: `${chars}ch`, minWidth: `min(7.5rem, ${chars}ch)` };
}

function Badge({ row }: { row: TimelineRow }) {
  const place = row.place;
  if (!place) return <span className="timeline-badge unwritten">not written</span>;
  return (
    <button
      className={`timeline-badge${row.outOfOrder ? ' out-of-order' : ''}`}
      title={`${place.chapterTitle} — ${place.sceneTitle}`}
      onClick={() => {
        getApp().selectScene(place.sceneId);
        getApp().setRail('manuscript');
      }}
    >
      {place.chapterNumber !== undefined ? `Ch ${place.chapterNumber}` : place.chapterTitle}
    </button>
  );
}

function Details({ row, entities }: { row: TimelineRow; entities: EntityRow[] }) {
  const tree = useApp((s) => s.manuscript);
  const { event } = row;
  const patch = (p: Parameters<ReturnType<typeof getApp>['patchEvent']>[1]) => void getApp().patchEvent(event.id, p);
  const others = entities.filter((e) => !event.entityIds.includes(e.id)).sort((a, b) => a.name.localeCompare(b.name));
  return (
    <div className="timeline-details">
      <LiveTextArea
        className="ui-field"
        rows={2}
        placeholder="What happens, and what it changes."
        aria-label="Description"
        value={event.description}
        onText={(description) => getApp().patchEvent(event.id, { description })}
        target={{ kind: 'event', id: event.id, key: 'description' }}
      />
      <select
        className="ui-select"
        aria-label="Scene that depicts this"
        value={row.place ? event.sceneId : ''}
        onChange={(e) => patch({ sceneId: e.target.value === '' ? undefined : e.target.value })}
      >
        <option value="">Not written</option>
        {allScenes(tree).map((s) => (
          <option key={s.id} value={s.id}>
            {s.title}
          </option>
        ))}
      </select>
      <div className="timeline-pills">
        {row.entities.map((e) => (
          <span key={e.id} className="timeline-pill" style={{ background: `var(--entity-${e.type}-bg)`, color: `var(--entity-${e.type}-text)` }}>
            {e.name}
            <button
              className="timeline-pill-remove"
              aria-label={`Remove ${e.name}`}
              onClick={() => patch({ entityIds: event.entityIds.filter((id) => id !== e.id) })}
            >
              <X size={11} aria-hidden />
            </button>
          </span>
        ))}
        <select
          className="ui-select ui-select-quiet"
          aria-label="Add someone or somewhere"
          value=""
          onChange={(e) => e.target.value && patch({ entityIds: [...event.entityIds, e.target.value] })}
        >
          <option value="">Who and where…</option>
          {others.map((e) => (
            <option key={e.id} value={e.id}>
              {e.name}
            </option>
          ))}
        </select>
      </div>
      <button className="ui-btn ui-btn-outline timeline-insert" title="Add an event after this one" onClick={() => void getApp().addEvent(undefined, event.id)}>
        <Plus size={13} aria-hidden /> Insert after
      </button>
    </div>
  );
}

export function TimelinePage() {
  const events = useApp((s) => s.events);
  const { shown, filter, entities } = useTimeline();
  const [open, setOpen] = useState<Id | null>(null);
  const [dragging, setDragging] = useState<Id | null>(null);
  const sensors = usePlanningSensors();
  const count = filterOn(filter) ? `${shown.length.toLocaleString()} of ${events.length.toLocaleString()}` : events.length.toLocaleString();

  const onDragEnd = (e: DragEndEvent) => {
    setDragging(null);
    const to = dropIndex(
      events.map((ev) => ev.id),
      String(e.active.id),
      e.over ? String(e.over.id) : null,
    );
    if (to !== null) void getApp().moveEvent(String(e.active.id), to);
  };
  const announcing = useMemo(
    () => ({
      announcements: listAnnouncements(
        'Event',
        (id) => getApp().events.find((ev) => ev.id === id)?.title,
        (id, under) => dropIndex(getApp().events.map((ev) => ev.id), String(id), under === undefined ? null : String(under)),
      ),
      screenReaderInstructions: dragInstructions,
    }),
    [],
  );
  const draggedTitle = events.find((e) => e.id === dragging)?.title;

  return (
    <div className="timeline-page" data-testid="timeline">
      <header className="timeline-head">
        <h2>Timeline</h2>
        <span className="timeline-count">
          {count} {events.length === 1 ? 'event' : 'events'}
        </span>
        <button className="ui-btn ui-btn-outline timeline-new" onClick={() => void getApp().addEvent()}>
          <Plus size={14} aria-hidden /> New event
        </button>
      </header>
      {events.length === 0 ? (
        <div className="timeline-empty">
          <strong>Nothing on the timeline yet</strong>
          <p>
            Events are listed in the order they happened, which is rarely the order you write them. Add the ones that never reach the page too — a death before
            chapter one shapes the book without appearing in it.
          </p>
        </div>
      ) : shown.length === 0 ? (
        <p className="panel-empty">Nothing matches those filters.</p>
      ) : (
        <DndContext sensors={sensors} accessibility={announcing} onDragStart={(e) => setDragging(String(e.active.id))} onDragCancel={() => setDragging(null)} onDragEnd={onDragEnd}>
          <SortableContext items={shown.map((r) => r.event.id)} strategy={verticalListSortingStrategy}>
            <div className="timeline-list">
              {shown.map((row) => {
                const expanded = open === row.event.id;
                return (
                  <SortableRow key={row.event.id} id={row.event.id}>
                    <div className="timeline-row" data-testid="timeline-row">
                      <div className="timeline-line">
                        <LiveInput
                          className="timeline-title"
                          placeholder="What happened"
                          aria-label="Event title"
                          title={row.event.title || undefined}
                          value={row.event.title}
                          onText={(title) => getApp().patchEvent(row.event.id, { title })}
                          target={{ kind: 'event', id: row.event.id, key: 'title' }}
                          onKeyDown={leaveOnEnterOrEscape}
                        />
                        <LiveInput
                          className="timeline-when"
                          placeholder="When"
                          aria-label="When it happened"
                          // A time cut short to fit the row still shows whole under the pointer.
                          title={row.event.whenLabel || undefined}
                          // As wide as its text: an empty or short time leaves its room to the title, and a long
                          // one gives way down to a readable width when the row is narrow.
                          style={whenWidth(row.event.whenLabel)}
                          value={row.event.whenLabel}
                          onText={(whenLabel) => getApp().patchEvent(row.event.id, { whenLabel })}
                          target={{ kind: 'event', id: row.event.id, key: 'whenLabel' }}
                          onKeyDown={leaveOnEnterOrEscape}
                        />
                        <Badge row={row} />
                        <button className="ui-chip-btn" title={expanded ? 'Hide details' : 'Show details'} onClick={() => setOpen(expanded ? null : row.event.id)}>
                          {expanded ? 'Less' : 'More'}
                        </button>
                        <button
                          className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger"
                          title="Delete event"
                          aria-label="Delete event"
                          onClick={() => void getApp().removeEvent(row.event.id)}
                        >
                          <Trash2 size={14} aria-hidden />
                        </button>
                      </div>
                      {expanded && <Details row={row} entities={entities} />}
                    </div>
                  </SortableRow>
                );
              })}
            </div>
          </SortableContext>
          <DragOverlay dropAnimation={null}>{dragging ? <DragCard label={draggedTitle || 'Event'} /> : null}</DragOverlay>
        </DndContext>
      )}
    </div>
  );
}
