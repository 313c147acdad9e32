// Drag identifiers, drop targets and the move arithmetic shared by every view that arranges the book
// by dragging (binder, corkboard, outline, timeline). Pure functions: no store, no database, no DOM.
import type { ClientRect, Collision, CollisionDetection, UniqueIdentifier } from '@dnd-kit/core';
import type { Id, ManuscriptTree } from '../db/types';

export type DragKind = 'scene' | 'chapter' | 'chapter-drop' | 'part-drop';

export const sceneDragId = (id: Id) => `scene:${id}`;
export const chapterDragId = (id: Id) => `chapter:${id}`;
export const chapterDropId = (id: Id) => `chapter-drop:${id}`;
export const partDropId = (id: Id) => `part-drop:${id}`;

/** Splits an identifier at its first colon; without one the kind is empty and the whole text is the id. */
export function parseDragId(identifier: UniqueIdentifier): { kind: string; id: string } {
  const text = String(identifier);
  const at = text.indexOf(':');
  return at < 0 ? { kind: '', id: text } : { kind: text.slice(0, at), id: text.slice(at + 1) };
}

export interface SceneMove {
  sceneId: Id;
  chapterId: Id;
  index: number;
}
export interface ChapterMove {
  chapterId: Id;
  partId: Id;
  index: number;
}

/** One level of the tree seen generically: parents holding ordered children. */
interface Level {
  parentOf(childId: Id): Id | undefined;
  childrenOf(parentId: Id): Id[] | undefined;
}

function sceneLevel(tree: ManuscriptTree): Level {
  const chapters = tree.parts.flatMap((p) => p.chapters);
  return {
    parentOf: (id) => chapters.find((c) => c.scenes.some((s) => s.id === id))?.id,
    childrenOf: (id) => chapters.find((c) => c.id === id)?.scenes.map((s) => s.id),
  };
}

function chapterLevel(tree: ManuscriptTree): Level {
  return {
    parentOf: (id) => tree.parts.find((p) => p.chapters.some((c) => c.id === id))?.id,
    childrenOf: (id) => tree.parts.find((p) => p.id === id)?.chapters.map((c) => c.id),
  };
}

/**
 * Where a dragged child lands: on a zone, at the end of that parent; on another child, at that child's
 * place among its siblings without the dragged one, one further when moving down within one parent.
 */
function dropTarget(
  level: Level,
  childKind: string,
  zoneKind: string,
  dragged: UniqueIdentifier,
  under: UniqueIdentifier | null | undefined,
): { id: Id; parentId: Id; index: number } | null {
  if (under == null) return null;
  const from = parseDragId(dragged);
  if (from.kind !== childKind) return null;
  const oldParent = level.parentOf(from.id);
  if (oldParent === undefined) return null;
  const to = parseDragId(under);
  if (to.kind === zoneKind) {
    const children = level.childrenOf(to.id);
    if (!children) return null;
    return { id: from.id, parentId: to.id, index: children.filter((c) => c !== from.id).length };
  }
  if (to.kind !== childKind || to.id === from.id) return null;
  const parentId = level.parentOf(to.id);
  const children = parentId === undefined ? undefined : level.childrenOf(parentId);
  if (parentId === undefined || !children) return null;
  let index = children.filter((c) => c !== from.id).indexOf(to.id);
  if (parentId === oldParent && children.indexOf(from.id) < children.indexOf(to.id)) index += 1;
  return { id: from.id, parentId, index };
}

export function sceneDropTarget(
  tree: ManuscriptTree | null | undefined,
  dragged: UniqueIdentifier,
  under: UniqueIdentifier | null | undefined,
): SceneMove | null {
  if (!tree) return null;
  const t = dropTarget(sceneLevel(tree), 'scene', 'chapter-drop', dragged, under);
  return t && { sceneId: t.id, chapterId: t.parentId, index: t.index };
}

export function chapterDropTarget(
  tree: ManuscriptTree | null | undefined,
  dragged: UniqueIdentifier,
  under: UniqueIdentifier | null | undefined,
): ChapterMove | null {
  if (!tree) return null;
  const t = dropTarget(chapterLevel(tree), 'chapter', 'part-drop', dragged, under);
  return t && { chapterId: t.id, partId: t.parentId, index: t.index };
}

/** The floating label of a drag: a scene's title, or a chapter's title with its number of scenes. */
export function dragLabel(tree: ManuscriptTree | null | undefined, dragged: UniqueIdentifier | null | undefined): string | null {
  if (!tree || dragged == null) return null;
  const { kind, id } = parseDragId(dragged);
  const chapters = tree.parts.flatMap((p) => p.chapters);
  if (kind === 'scene') {
    for (const c of chapters) for (const s of c.scenes) if (s.id === id) return s.title;
    return null;
  }
  if (kind === 'chapter') {
    const c = chapters.find((ch) => ch.id === id);
    if (!c) return null;
    const n = c.scenes.length;
    return `${c.title} · ${n} ${n === 1 ? 'scene' : 'scenes'}`;
  }
  return null;
}

export { placeAt } from '../db/order';

// ---- collision --------------------------------------------------------------------------------

const childKinds: Record<string, [string, string]> = {
  scene: ['scene', 'chapter-drop'],
  chapter: ['chapter', 'part-drop'],
};

const corners = (r: ClientRect) => [
  [r.left, r.top],
  [r.right, r.top],
  [r.left, r.bottom],
  [r.right, r.bottom],
];

const contains = (r: ClientRect, x: number, y: number) => x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;

function overlapRatio(a: ClientRect, b: ClientRect): number {
  const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
  const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
  if (w <= 0 || h <= 0) return 0;
  const inter = w * h;
  return inter / (a.width * a.height + b.width * b.height - inter);
}

const centre = (r: ClientRect) => [r.left + r.width / 2, r.top + r.height / 2];

type Plain = { left: number; top: number; width: number; height: number; right: number; bottom: number };

const plain = (left: number, top: number, width: number, height: number): Plain => ({
  left,
  top,
  width,
  height,
  right: left + width,
  bottom: top + height,
});

/**
 * The candidates' rectangles as plain numbers. The library's rectangles work each side out from the
 * scroll offsets of their scrolling ancestors on every read, which over a long list costs more than the
 * whole collision; candidates of one list scroll together, so the offset is read once from the first
 * and checked on the last, and every other side comes from the rectangle as it was measured.
 */
function plainRects<C extends { id: UniqueIdentifier }>(containers: C[], rects: Map<UniqueIdentifier, ClientRect>) {
  const found = containers.flatMap((c) => {
    const rect = rects.get(c.id);
    return rect ? [{ c, rect, raw: (rect as ClientRect & { rect?: ClientRect }).rect }] : [];
  });
  const ends = [found[0], found[found.length - 1]].filter(Boolean);
  const shifts = ends.map(({ rect, raw }) => (raw ? [rect.left - raw.left, rect.top - raw.top] : null));
  const shared = shifts.every((d) => d && d[0] === shifts[0]![0] && d[1] === shifts[0]![1]) ? shifts[0] : null;
  return found.map(({ c, rect, raw }) => {
    if (shared && raw) return { c, rect: plain(raw.left + shared[0], raw.top + shared[1], raw.width, raw.height) };
    const { left, top, width, height } = rect;
    return { c, rect: plain(left, top, width, height) };
  });
}

/**
 * Drop candidates fitting the dragged kind and taking room on screen, best first: those under the pointer (nearest corners
 * first), else those the dragged rectangle overlaps (most overlap first), else all by nearest centre.
 * Rows win over zones, so a zone counts only where no row is hit.
 */
export const binderCollision: CollisionDetection = ({ active, collisionRect, droppableRects, droppableContainers, pointerCoordinates }) => {
  const kinds = childKinds[parseDragId(active.id).kind];
  const fitting = droppableContainers.filter((c) => !kinds || kinds.includes(parseDragId(c.id).kind));
  // A candidate without area (hidden by the filter) is nowhere on screen.
  const measured = plainRects(fitting, droppableRects).filter(({ rect }) => rect.width > 0 && rect.height > 0);
  const found = (scored: { c: (typeof measured)[number]['c']; value: number }[], ascending: boolean): Collision[] =>
    scored
      .sort((a, b) => (ascending ? a.value - b.value : b.value - a.value))
      .map(({ c, value }) => ({ id: c.id, data: { droppableContainer: c, value } }));

  let result: Collision[] = [];
  if (pointerCoordinates) {
    const { x, y } = pointerCoordinates;
    result = found(
      measured
        .filter(({ rect }) => contains(rect, x, y))
        .map(({ c, rect }) => ({ c, value: corners(rect).reduce((sum, [cx, cy]) => sum + Math.hypot(cx - x, cy - y), 0) / 4 })),
      true,
    );
  }
  if (!result.length) {
    result = found(
      measured.map(({ c, rect }) => ({ c, value: overlapRatio(rect, collisionRect) })).filter((s) => s.value > 0),
      false,
    );
  }
  if (!result.length) {
    const [ax, ay] = centre(collisionRect);
    result = found(
      measured.map(({ c, rect }) => {
        const [bx, by] = centre(rect);
        return { c, value: Math.hypot(ax - bx, ay - by) };
      }),
      true,
    );
  }
  const rows = result.filter((r) => ['scene', 'chapter'].includes(parseDragId(r.id).kind));
  return rows.length ? rows : result;
};
