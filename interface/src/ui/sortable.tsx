// A row of a sortable list and the card that follows the pointer while dragging, over dnd-kit.
import type { ReactNode } from 'react';
import type { Announcements, UniqueIdentifier } from '@dnd-kit/core';
import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { GripVertical } from 'lucide-react';
import './sortable.css';

// One element for every row: a row that re-renders while a drag moves does not rebuild its icon.
const grip = <span className="sortable-grip" aria-hidden />;

export function SortableRow({ id, disabled, children }: { id: string; disabled?: boolean; children: ReactNode }) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging, isOver } = useSortable({
    id,
    disabled,
    // A drop moves the rows at once: no animation from where they stood.
    animateLayoutChanges: () => false,
  });
  return (
    <div
      ref={setNodeRef}
      className={`sortable-row${isDragging ? ' dragging' : ''}${isOver && !isDragging ? ' over' : ''}`}
      style={{ transform: CSS.Transform.toString(transform), transition }}
    >
      {disabled ? (
        <span className="sortable-handle-space" />
      ) : (
        <button ref={setActivatorNodeRef} className="sortable-handle" aria-label="Reorder" {...attributes} {...listeners}>
          {grip}
        </button>
      )}
      <div className="sortable-content">{children}</div>
    </div>
  );
}

export function DragCard({ label }: { label: string }) {
  return (
    <div className="drag-card">
      <GripVertical size={13} aria-hidden />
      <span className="drag-card-label">{label}</span>
    </div>
  );
}

/**
 * What a screen reader hears while a row of a flat list (notes, events) is dragged: "Note 'Maps' moved
 * to position 3", from the list as it stands; `newIndex` is the drop rule of the list.
 */
export function listAnnouncements(
  noun: string,
  titleOf: (id: UniqueIdentifier) => string | undefined,
  newIndex: (dragged: UniqueIdentifier, under: UniqueIdentifier | undefined) => number | null,
): Announcements {
  const name = (id: UniqueIdentifier) => `${noun} '${(titleOf(id) ?? '').trim() || 'Untitled'}'`;
  const place = (id: UniqueIdentifier, under: UniqueIdentifier | undefined) => newIndex(id, under);
  return {
    onDragStart: ({ active }) => `Picked up ${name(active.id).charAt(0).toLowerCase()}${name(active.id).slice(1)}`,
    onDragOver: ({ active, over }) => {
      if (over?.id === active.id) return undefined;
      const at = place(active.id, over?.id);
      return at === null ? `${name(active.id)} is not over a place it can go` : `${name(active.id)} is over position ${at + 1}`;
    },
    onDragEnd: ({ active, over }) => {
      const at = place(active.id, over?.id);
      return at === null ? `${name(active.id)} was put back where it was` : `${name(active.id)} moved to position ${at + 1}`;
    },
    onDragCancel: ({ active }) => `${name(active.id)} was put back where it was`,
  };
}
