// Drag and drop shared by the corkboard and the outline: sensors, a drop zone, and moves through the store.
import { useState, type ReactNode } from 'react';
import {
  KeyboardSensor,
  PointerSensor,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
  type UniqueIdentifier,
} from '@dnd-kit/core';
import { sortableKeyboardCoordinates, type SortingStrategy } from '@dnd-kit/sortable';
import { chapterOfScene, getApp } from '../store';
import type { ManuscriptTree } from '../db/types';
import { binderCollision, chapterDropTarget, parseDragId, sceneDropTarget } from '../binder/moves';
import { dragInstructions, manuscriptAnnouncements } from '../binder/announce';

const planningAccessibility = { announcements: manuscriptAnnouncements(() => getApp().manuscript), screenReaderInstructions: dragInstructions };

export function usePlanningSensors() {
  return useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
}

/**
 * A planning view's dragging: what is dragged, the chapter (or part) it would land in, and the props of
 * its DndContext; `drop` is called with what was dropped on what once the drag has ended.
 */
export function usePlanningDrag(tree: ManuscriptTree | null, drop: (dragged: UniqueIdentifier, under: UniqueIdentifier | undefined) => void) {
  const [dragging, setDragging] = useState<UniqueIdentifier | null>(null);
  const [landing, setLanding] = useState<string | null>(null);
  const sensors = usePlanningSensors();
  const settle = () => {
    setDragging(null);
    setLanding(null);
  };
  const dndProps = {
    sensors,
    collisionDetection: binderCollision,
    accessibility: planningAccessibility,
    onDragStart: (e: DragStartEvent) => setDragging(e.active.id),
    onDragOver: (e: DragOverEvent) => setLanding(landingArea(tree, e.active.id, e.over?.id)),
    onDragCancel: settle,
    onDragEnd: (e: DragEndEvent) => {
      settle();
      drop(e.active.id, e.over?.id);
    },
  };
  return { dragging, landing, dndProps };
}

/** Rows keep their places while dragging: the drop decides, and the floating card shows what moves. */
export const stayInPlace: SortingStrategy = () => null;

/** An area that takes drops at its end; it is lit while something that would land in it is over it. */
export function DropZone({ id, className, lit, children }: { id: string; className: string; lit: boolean; children: ReactNode }) {
  const { setNodeRef } = useDroppable({ id });
  return (
    <div ref={setNodeRef} className={`${className}${lit ? ' drop-over' : ''}`} data-drop={id}>
      {children}
    </div>
  );
}

/** The chapter (or, for chapters, the part) a drop under the pointer would land in. */
export function landingArea(tree: ManuscriptTree | null, dragged: UniqueIdentifier | null, under: UniqueIdentifier | null | undefined): string | null {
  if (dragged === null || under == null) return null;
  const kind = parseDragId(dragged).kind;
  const target = parseDragId(under);
  if (kind === 'chapter') {
    if (target.kind === 'part-drop') return target.id;
    if (target.kind === 'chapter') return tree?.parts.find((p) => p.chapters.some((c) => c.id === target.id))?.id ?? null;
    return null;
  }
  if (target.kind === 'chapter-drop') return target.id;
  if (target.kind === 'scene') return chapterOfScene(tree, target.id) ?? null;
  return null;
}

/** Moves what was dropped; a chapter first, then a scene. A drop on nothing or on itself changes nothing. */
export async function dropOn(tree: ManuscriptTree | null, dragged: UniqueIdentifier, under: UniqueIdentifier | null | undefined, chapters: boolean) {
  const chapter = chapters ? chapterDropTarget(tree, dragged, under) : null;
  if (chapter) return getApp().moveChapter(chapter.chapterId, chapter.partId, chapter.index);
  const scene = sceneDropTarget(tree, dragged, under);
  if (scene) return getApp().moveScene(scene.sceneId, scene.chapterId, scene.index);
}
