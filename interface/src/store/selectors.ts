// Pure readers of the tree and row lists; they never write.
import type { ChapterNode, Id, ManuscriptTree, MatterRow, PartNode, PartRow, SceneRow } from '../db/types';

export function allScenes(tree: ManuscriptTree | null | undefined): SceneRow[] {
  return tree ? tree.parts.flatMap((p) => p.chapters.flatMap((c) => c.scenes)) : [];
}

export function findById<T extends { id: Id }>(list: T[], id: Id | null | undefined): T | undefined {
  return id == null ? undefined : list.find((r) => r.id === id);
}

export function findScene(tree: ManuscriptTree | null | undefined, id: Id | null | undefined): SceneRow | undefined {
  return tree && id ? findById(allScenes(tree), id) : undefined;
}

export function manuscriptWords(tree: ManuscriptTree | null | undefined): number {
  return allScenes(tree).reduce((sum, s) => sum + (s.wordCount || 0), 0);
}

export function chapterOfScene(tree: ManuscriptTree | null | undefined, sceneId: Id): Id | undefined {
  for (const p of tree?.parts ?? []) for (const c of p.chapters) if (c.scenes.some((s) => s.id === sceneId)) return c.id;
  return undefined;
}

export function firstSceneOf(tree: ManuscriptTree | null | undefined, chapterId: Id): Id | undefined {
  for (const p of tree?.parts ?? []) for (const c of p.chapters) if (c.id === chapterId) return c.scenes[0]?.id;
  return undefined;
}

export function showsParts(parts: Pick<PartRow, 'title'>[]): boolean {
  return parts.length > 1 || parts[0]?.title !== 'Part one';
}

export function filterByTitle<T extends { title: string }>(list: T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  return q === '' ? list : list.filter((r) => r.title.toLowerCase().includes(q));
}

export function filterBinder(tree: ManuscriptTree, query: string): PartNode[] {
  const q = query.trim().toLowerCase();
  if (q === '') return tree.parts;
  const has = (title: string) => title.toLowerCase().includes(q);
  const parts: PartNode[] = [];
  for (const part of tree.parts) {
    const partMatches = part.title !== '' && has(part.title);
    const chapters: ChapterNode[] = [];
    for (const chapter of part.chapters) {
      if (partMatches || has(chapter.title)) chapters.push(chapter);
      else {
        const scenes = chapter.scenes.filter((s) => has(s.title));
        if (scenes.length) chapters.push({ ...chapter, scenes });
      }
    }
    if (chapters.length) parts.push({ ...part, chapters });
  }
  return parts;
}

export type NavigationEntry =
  | { kind: 'matter'; id: Id; title: string; position: 'front' | 'back' }
  | { kind: 'part'; id: Id; title: string }
  | { kind: 'chapter'; id: Id; title: string; position: number }
  | { kind: 'scene'; id: Id; title: string; chapterId: Id };

export function navigationEntries(tree: ManuscriptTree, matter: MatterRow[]): NavigationEntry[] {
  const out: NavigationEntry[] = [];
  for (const m of matter) if (m.position === 'front') out.push({ kind: 'matter', id: m.id, title: m.title, position: 'front' });
  let n = 0;
  for (const part of tree.parts) {
    if (part.title !== '') out.push({ kind: 'part', id: part.id, title: part.title });
    for (const chapter of part.chapters) {
      out.push({ kind: 'chapter', id: chapter.id, title: chapter.title, position: ++n });
      for (const s of chapter.scenes) out.push({ kind: 'scene', id: s.id, title: s.title, chapterId: chapter.id });
    }
  }
  for (const m of matter) if (m.position === 'back') out.push({ kind: 'matter', id: m.id, title: m.title, position: 'back' });
  return out;
}

/** A local calendar date written year-month-day. */
export function localDay(time = Date.now()): string {
  const d = new Date(time);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}
