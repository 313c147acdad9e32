// The timeline's reading of the book: where each scene sits, and which events the book tells out of order.
import type { EntityRow, EventRow, Id, ManuscriptTree } from '../db/types';

export interface ScenePlace {
  sceneId: Id;
  sceneTitle: string;
  chapterTitle: string;
  /** Counted from 1 over the numbered chapters only; absent for an unnumbered chapter. */
  chapterNumber?: number;
  /** Reading position: every scene of the book counted in order from 0. */
  index: number;
}

export interface TimelineRow {
  event: EventRow;
  place: ScenePlace | null;
  outOfOrder: boolean;
  entities: EntityRow[];
}

export interface TimelineFilter {
  entityId: Id | null;
  unwrittenOnly: boolean;
  outOfOrderOnly: boolean;
}

export const noTimelineFilter: TimelineFilter = { entityId: null, unwrittenOnly: false, outOfOrderOnly: false };

export function scenePlaces(tree: ManuscriptTree | null | undefined): Map<Id, ScenePlace> {
  const places = new Map<Id, ScenePlace>();
  let chapterNumber = 0;
  let index = 0;
  for (const part of tree?.parts ?? [])
    for (const chapter of part.chapters) {
      if (chapter.numbered) chapterNumber++;
      for (const scene of chapter.scenes) {
        places.set(scene.id, {
          sceneId: scene.id,
          sceneTitle: scene.title,
          chapterTitle: chapter.title,
          ...(chapter.numbered ? { chapterNumber } : {}),
          index: index++,
        });
      }
    }
  return places;
}

/**
 * Events in the order they happened, each with its place in the book. An event is out of order when
 * the book tells it before something that happened earlier: its reading position is below the highest
 * met so far. Events the book does not tell neither carry the mark nor hide one.
 */
export function timelineRows(events: EventRow[], places: Map<Id, ScenePlace>, entities: EntityRow[]): TimelineRow[] {
  const byId = new Map(entities.map((e) => [e.id, e]));
  let highest = -Infinity;
  return events.map((event) => {
    const place = (event.sceneId !== undefined && places.get(event.sceneId)) || null;
    let outOfOrder = false;
    if (place) {
      outOfOrder = place.index < highest;
      highest = Math.max(highest, place.index);
    }
    const involved = event.entityIds.flatMap((id) => {
      const entry = byId.get(id);
      return entry ? [entry] : [];
    });
    return { event, place, outOfOrder, entities: involved };
  });
}

export function filterRows(rows: TimelineRow[], filter: TimelineFilter): TimelineRow[] {
  return rows.filter(
    (r) =>
      !(filter.entityId !== null && !r.event.entityIds.includes(filter.entityId)) &&
      !(filter.unwrittenOnly && r.place) &&
      !(filter.outOfOrderOnly && !r.outOfOrder),
  );
}

export const filterOn = (f: TimelineFilter) => f.entityId !== null || f.unwrittenOnly || f.outOfOrderOnly;

/**
 * The new index of a dragged item dropped on another, within the whole list: the target's place
 * without the dragged item, one further when moving down. Null when nothing moves.
 */
export function dropIndex(ids: Id[], dragged: Id, target: Id | null | undefined): number | null {
  if (!target || target === dragged) return null;
  const d = ids.indexOf(dragged);
  const t = ids.indexOf(target);
  if (d < 0 || t < 0) return null;
  const without = ids.filter((id) => id !== dragged);
  return without.indexOf(target) + (d < t ? 1 : 0);
}
