// Laying rows a change wrote over the store's copy of the project, so that a save or a replace reads
// back only its own rows instead of the whole project. Every node the change did not touch keeps its
// identity, so views of unchanged rows see no change. When a row came, went or moved, the lists are
// not patched: the caller reads them again.
import type { TouchedRows } from '../db/repository';
import type { ChapterNode, EntityRow, Id, ManuscriptTree, PartNode } from '../db/types';

/** The tree with the touched rows laid over it, the same tree when nothing in it changed, or null when a row came, went or moved. */
export function spliceTree(tree: ManuscriptTree, rows: TouchedRows): ManuscriptTree | null {
  const left = { parts: new Set(rows.parts.keys()), chapters: new Set(rows.chapters.keys()), scenes: new Set(rows.scenes.keys()) };
  let changed = rows.project !== undefined;
  const parts: PartNode[] = [];
  for (const part of tree.parts) {
    let partNode = part;
    if (left.parts.delete(part.id)) {
      const row = rows.parts.get(part.id);
      if (!row || row.order !== part.order) return null;
      partNode = { ...row, chapters: part.chapters };
    }
    const chapters: ChapterNode[] = [];
    let chaptersChanged = false;
    for (const chapter of part.chapters) {
      let chapterNode = chapter;
      if (left.chapters.delete(chapter.id)) {
        const row = rows.chapters.get(chapter.id);
        if (!row || row.order !== chapter.order || row.partId !== chapter.partId) return null;
        chapterNode = { ...row, scenes: chapter.scenes };
      }
      let scenes = chapter.scenes;
      for (let i = 0; i < chapter.scenes.length; i++) {
        const scene = chapter.scenes[i];
        if (!left.scenes.delete(scene.id)) continue;
        const row = rows.scenes.get(scene.id);
        if (!row || row.order !== scene.order || row.chapterId !== scene.chapterId) return null;
        if (scenes === chapter.scenes) scenes = [...scenes];
        scenes[i] = row;
      }
      if (scenes !== chapter.scenes) chapterNode = { ...chapterNode, scenes };
      if (chapterNode !== chapter) chaptersChanged = true;
      chapters.push(chapterNode);
    }
    if (chaptersChanged) partNode = { ...partNode, chapters };
    if (partNode !== part) changed = true;
    parts.push(partNode);
  }
  // A touched row the tree does not hold is new, or lives outside it: read the tree again.
  if (left.parts.size || left.chapters.size || left.scenes.size) {
    const present = [...left.parts].some((id) => rows.parts.get(id)) || [...left.chapters].some((id) => rows.chapters.get(id)) || [...left.scenes].some((id) => rows.scenes.get(id));
    if (present) return null;
  }
  if (!changed) return tree;
  const { parts: _old, ...projectFields } = tree;
  return { ...(rows.project ?? projectFields), parts };
}

/**
 * A list sorted by `order` with the touched rows laid over it, the same list when none of them is in
 * it, or null when a row came, went or changed its place.
 */
export function spliceOrdered<T extends { id: Id; order: number }>(list: T[], rows: Map<Id, T | undefined>, place: (row: T) => unknown = (r) => r.order): T[] | null {
  if (rows.size === 0) return list;
  let out = list;
  const left = new Set(rows.keys());
  for (let i = 0; i < list.length; i++) {
    if (!left.delete(list[i].id)) continue;
    const row = rows.get(list[i].id);
    if (!row || place(row) !== place(list[i])) return null;
    if (out === list) out = [...list];
    out[i] = row;
  }
  for (const id of left) if (rows.get(id)) return null;
  return out;
}

/** Entities stay sorted by name: the touched ones are laid over the list and it is sorted again. */
export function spliceEntities(list: EntityRow[], rows: Map<Id, EntityRow | undefined>): EntityRow[] | null {
  const laid = spliceOrdered(list, rows, () => 0);
  if (!laid || laid === list) return laid;
  return laid.sort((a, b) => a.name.localeCompare(b.name));
}
