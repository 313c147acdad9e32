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

/** The parts cut down to the ids given, so rows shown when editing began stay while it goes on. */
export function keepShown(parts: PartNode[], ids: Set<Id>): PartNode[] {
  return parts
    .filter((p) => ids.has(p.id))
    .map((p) => ({
      ...p,
      chapters: p.chapters.filter((c) => ids.has(c.id)).map((c) => ({ ...c, scenes: c.scenes.filter((s) => ids.has(s.id)) })),
    }));
}

export const groupedNumber = (n: number) => n.toLocaleString();

/** A folded chapter's line: its number of scenes and their words. */
export function foldedSummary(scenes: { wordCount: number }[]): string {
  const n = scenes.length;
  const words = scenes.reduce((sum, s) => sum + (s.wordCount || 0), 0);
  return `${n} ${n === 1 ? 'scene' : 'scenes'} · ${groupedNumber(words)} words`;
}
