// What the binder shows of the tree: the filtered parts, kept steady while a title is being edited,
// and the short texts of its rows.
import type { Id, PartNode } from '../db/types';

/** Every part, chapter and scene id among the shown parts. */
export function shownIds(parts: PartNode[]): Set<Id> {
  const ids = new Set<Id>();
  for (const p of parts) {
    ids.add(p.id);
    for (const c of p.chapters) {
      ids.add(c.id);
      for (const s of c.scenes) ids.add(s.id);
    }
  }
  return ids;
}

/** The ids of the scenes not among the shown ones, joined by spaces. */
export function hiddenScenesKey(scenes: { id: Id }[], shown: Set<Id>): string {
  return scenes
    .filter((s) => !shown.has(s.id))
    .map((s) => s.id)
    .join(' ');
}

export const groupedNumber = (n: number) => n.toLocaleString();

/** A folded chapter's line: its number of scenes and their words. */
export function foldedSummary(scenes: { wordCount: number }[]): string {
  const n = scenes.length;
  const words = scenes.reduce((sum, s) => sum + (s.wordCount || 0), 0);
  return `${n} ${n === 1 ? 'scene' : 'scenes'} · ${groupedNumber(words)} words`;
}
