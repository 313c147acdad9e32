// What a screen reader hears while a scene or chapter is dragged: titles and places, never row ids.
import type { Announcements, ScreenReaderInstructions, UniqueIdentifier } from '@dnd-kit/core';
import type { Id, ManuscriptTree } from '../db/types';
import { chapterDropTarget, parseDragId, sceneDropTarget } from './moves';

export const dragInstructions: ScreenReaderInstructions = {
  draggable: 'To pick this up, press Space or Enter. Move it with the arrow keys, press Space or Enter again to drop it, or Escape to put it back.',
};

const lowerFirst = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);
const quoted = (title: string, fallback: string) => `'${title.trim() || fallback}'`;

function chapterTitle(tree: ManuscriptTree, id: Id): string {
  return quoted(tree.parts.flatMap((p) => p.chapters).find((c) => c.id === id)?.title ?? '', 'Untitled chapter');
}

function partTitle(tree: ManuscriptTree, id: Id): string {
  return quoted(tree.parts.find((p) => p.id === id)?.title ?? '', 'Untitled part');
}

/** "Scene 'Arrival'" or "Chapter 'To Bath'": what is being dragged. */
export function draggedName(tree: ManuscriptTree | null, dragged: UniqueIdentifier): string {
  const { kind, id } = parseDragId(dragged);
  const chapters = tree?.parts.flatMap((p) => p.chapters) ?? [];
  if (kind === 'scene') {
    const scene = chapters.flatMap((c) => c.scenes).find((s) => s.id === id);
    return `Scene ${quoted(scene?.title ?? '', 'Untitled scene')}`;
  }
  if (kind === 'chapter') return `Chapter ${quoted(chapters.find((c) => c.id === id)?.title ?? '', 'Untitled chapter')}`;
  return 'Item';
}

/** Where a drop here would put the dragged row, in words: "chapter 'To Bath', position 2". */
export function dropPlace(tree: ManuscriptTree | null, dragged: UniqueIdentifier, under: UniqueIdentifier | null | undefined): string | null {
  if (!tree) return null;
  const scene = sceneDropTarget(tree, dragged, under);
  if (scene) return `chapter ${chapterTitle(tree, scene.chapterId)}, position ${scene.index + 1}`;
  const chapter = chapterDropTarget(tree, dragged, under);
  if (chapter) return `part ${partTitle(tree, chapter.partId)}, position ${chapter.index + 1}`;
  return null;
}

/** The announcements of a manuscript drag, reading the tree as it is when each is made. */
export function manuscriptAnnouncements(tree: () => ManuscriptTree | null): Announcements {
  const over = (active: UniqueIdentifier, target: UniqueIdentifier | undefined) => {
    const place = dropPlace(tree(), active, target);
    return place ? `${draggedName(tree(), active)} is over ${place}` : `${draggedName(tree(), active)} is not over a place it can go`;
  };
  return {
    onDragStart: ({ active }) => `Picked up ${lowerFirst(draggedName(tree(), active.id))}`,
    // Over its own row it has not moved yet: the pick-up stays what was said last.
    onDragOver: ({ active, over: o }) => (o?.id === active.id ? undefined : over(active.id, o?.id)),
    onDragEnd: ({ active, over: o }) => {
      const place = dropPlace(tree(), active.id, o?.id);
      return place ? `${draggedName(tree(), active.id)} moved to ${place}` : `${draggedName(tree(), active.id)} was put back where it was`;
    },
    onDragCancel: ({ active }) => `${draggedName(tree(), active.id)} was put back where it was`,
  };
}
