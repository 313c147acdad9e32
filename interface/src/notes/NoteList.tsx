// The Research rail's left panel: notes in the writer's order, renamed in place, arranged by dragging.
import { useMemo, useState } from 'react';
import { DndContext, DragOverlay, type DragEndEvent } from '@dnd-kit/core';
import { SortableContext, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { Plus, Trash2 } from 'lucide-react';
import { getApp, useApp } from '../store';
import { DragCard, SortableRow, listAnnouncements } from '../ui/sortable';
import { dragInstructions } from '../binder/announce';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, TYPING_PAUSE_MS } from '../ui/LiveField';
import { useConfirm } from '../ui/Modal';
import { usePlanningSensors } from '../planning/drag';
import { dropIndex } from '../timeline/timeline';
import type { Id } from '../db/types';
import './notes.css';

export function NoteList() {
  const notes = useApp((s) => s.notes);
  const selected = useApp((s) => s.selectedNoteId);
  const [dragging, setDragging] = useState<Id | null>(null);
  const sensors = usePlanningSensors();
  const confirm = useConfirm();

  const onDragEnd = (e: DragEndEvent) => {
    setDragging(null);
    const to = dropIndex(
      notes.map((n) => n.id),
      String(e.active.id),
      e.over ? String(e.over.id) : null,
    );
    if (to !== null) void getApp().moveNote(String(e.active.id), to);
  };
  const announcing = useMemo(
    () => ({
      announcements: listAnnouncements(
        'Note',
        (id) => getApp().notes.find((n) => n.id === id)?.title,
        (id, under) => dropIndex(getApp().notes.map((n) => n.id), String(id), under === undefined ? null : String(under)),
      ),
      screenReaderInstructions: dragInstructions,
    }),
    [],
  );
  const remove = async (id: Id, title: string) => {
    if (await confirm.ask('Delete this note?', `"${title}" and its contents will be removed.`)) void getApp().removeNote(id);
  };

  return (
    <div className="note-list">
      <h2 className="side-heading">Research</h2>
      {notes.length === 0 && (
        <p className="hint">Notes hold anything that is not the book: reference, clippings, images. They never compile and never count toward your word total.</p>
      )}
      <DndContext sensors={sensors} accessibility={announcing} onDragStart={(e) => setDragging(String(e.active.id))} onDragCancel={() => setDragging(null)} onDragEnd={onDragEnd}>
        <SortableContext items={notes.map((n) => n.id)} strategy={verticalListSortingStrategy}>
          {notes.map((note) => (
            <SortableRow key={note.id} id={note.id}>
              <div className={`note-row${note.id === selected ? ' selected' : ''}`} onClick={() => getApp().selectNote(note.id)}>
                <LiveInput
                  className="note-title"
                  aria-label="Note title"
                  value={note.title}
                  onFocus={() => getApp().selectNote(note.id)}
                  pause={TYPING_PAUSE_MS}
                  onText={(title) => getApp().patchNote(note.id, { title })}
                  target={{ kind: 'note', id: note.id, key: 'title' }}
                  onKeyDown={leaveOnEnterOrEscape}
                />
                <button
                  className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger note-delete"
                  title="Delete note"
                  aria-label="Delete note"
                  onClick={(e) => {
                    e.stopPropagation();
                    void remove(note.id, note.title);
                  }}
                >
                  <Trash2 size={13} aria-hidden />
                </button>
              </div>
            </SortableRow>
          ))}
        </SortableContext>
        <DragOverlay dropAnimation={null}>{dragging ? <DragCard label={notes.find((n) => n.id === dragging)?.title || 'Note'} /> : null}</DragOverlay>
      </DndContext>
      <button className="ui-btn ui-btn-outline ui-btn-block" onClick={() => void getApp().addNote()}>
        <Plus size={14} aria-hidden /> New note
      </button>
      {confirm.dialog}
    </div>
  );
}
