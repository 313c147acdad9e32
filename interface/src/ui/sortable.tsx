// A row of a sortable list and the card that follows the pointer while dragging, over dnd-kit.
import type { ReactNode } from 'react';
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
