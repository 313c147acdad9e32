// Sibling order: the arithmetic every ordered table (chapters, scenes, matter, events, notes) shares.
import type { Id } from './types';

/**
 * Places a row among its new siblings: the siblings without it, sorted by order, with the row inserted
 * at the index clamped to 0 … their number. Each row's new order is its position in the result.
 */
export function placeAt<T extends { id: Id; order: number }>(siblings: T[], moved: T, index: number): T[] {
  const rest = siblings
    .filter((r) => r.id !== moved.id)
    .sort((a, b) => a.order - b.order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const at = Math.min(Math.max(Number.isFinite(index) ? Math.trunc(index) : rest.length, 0), rest.length);
  rest.splice(at, 0, moved);
  return rest.map((r, order) => ({ ...r, order }));
}
