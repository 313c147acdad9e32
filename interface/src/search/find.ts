// Finding a query through the manuscript: scenes, front and back matter, chapter and part titles.
import type { Id, ManuscriptTree, MatterRow } from '../db/types';
import { countIn, occurrencesIn, plainTextView, searchPattern, type PlainTextView, type SearchOptions } from './pattern';

export const MAX_SNIPPETS = 20;
const CONTEXT = 36;

export interface Snippet {
  before: string;
  match: string;
  after: string;
  /** The occurrence's position among the document's occurrences, 0 for the first. */
  index: number;
}

export interface SceneResult {
  sceneId: Id;
  sceneTitle: string;
  chapterId: Id;
  chapterTitle: string;
  snippets: Snippet[];
  titleCount: number;
  synopsisCount: number;
  total: number;
}

export interface MatterResult {
  pageId: Id;
  title: string;
  snippets: Snippet[];
  titleMatches: boolean;
  total: number;
}

export interface TitleResult {
  kind: 'part' | 'chapter';
  id: Id;
  title: string;
  partTitle: string;
  firstSceneId: Id | null;
  position: number;
  total: number;
}

const squeeze = (s: string) => s.replace(/\s+/gu, ' ');

// Views of stored contents, kept while the content string stays the same, so a new query over an
// unchanged book does not parse every document again. Each document keeps its last two versions: undo
// of a replace brings back the one before, and the search that follows finds it already read.
const views = new Map<string, { content: string; view: PlainTextView }[]>();
function viewOf(id: Id, content: string): PlainTextView {
  const kept = views.get(id);
  const hit = kept?.find((k) => k.content === content);
  if (hit) return hit.view;
  const view = plainTextView(content);
  if (views.size > 50_000) views.clear();
  views.set(id, [{ content, view }, ...(kept ?? []).slice(0, 1)]);
  return view;
}

function textMatches(id: Id, content: string, pattern: RegExp): { count: number; snippets: Snippet[] } {
  const view = viewOf(id, content);
  const found = occurrencesIn(view, pattern);
  const snippets = found.slice(0, MAX_SNIPPETS).map((o, index) => ({
    before: squeeze(view.text.slice(Math.max(0, o.start - CONTEXT), o.start)),
    match: view.text.slice(o.start, o.start + o.length),
    after: squeeze(view.text.slice(o.start + o.length, o.start + o.length + CONTEXT)),
    index,
  }));
  return { count: found.length, snippets };
}

const patternOf = (query: string, options: SearchOptions) => searchPattern(query, options.caseSensitive, options.wholeWord);

/** Scenes with at least one occurrence in their text, title or synopsis, in book order. */
export function findInScenes(tree: ManuscriptTree | null | undefined, query: string, options: SearchOptions): SceneResult[] {
  const pattern = patternOf(query, options);
  if (!pattern || !tree) return [];
  const out: SceneResult[] = [];
  for (const part of tree.parts)
    for (const chapter of part.chapters)
      for (const scene of chapter.scenes) {
        const text = textMatches(scene.id, scene.content, pattern);
        const titleCount = countIn(scene.title, pattern);
        const synopsisCount = countIn(scene.synopsis, pattern);
        const total = text.count + titleCount + synopsisCount;
        if (total > 0)
          out.push({
            sceneId: scene.id,
            sceneTitle: scene.title,
            chapterId: chapter.id,
            chapterTitle: chapter.title,
            snippets: text.snippets,
            titleCount,
            synopsisCount,
            total,
          });
      }
  return out;
}

/** Matter pages with occurrences in their text or title, in their stored order. */
export function findInMatter(pages: MatterRow[], query: string, options: SearchOptions): MatterResult[] {
  const pattern = patternOf(query, options);
  if (!pattern) return [];
  const out: MatterResult[] = [];
  for (const page of pages) {
    const text = textMatches(page.id, page.content, pattern);
    const titleCount = countIn(page.title, pattern);
    const total = text.count + titleCount;
    if (total > 0) out.push({ pageId: page.id, title: page.title, snippets: text.snippets, titleMatches: titleCount > 0, total });
  }
  return out;
}

/** Titled parts and chapters whose titles hold the query, in book order: a part, then its chapters. */
export function findInTitles(tree: ManuscriptTree | null | undefined, query: string, options: SearchOptions): TitleResult[] {
  const pattern = patternOf(query, options);
  if (!pattern || !tree) return [];
  const out: TitleResult[] = [];
  let partNumber = 0;
  let chapterNumber = 0;
  for (const part of tree.parts) {
    if (part.title !== '') {
      partNumber++;
      const total = countIn(part.title, pattern);
      if (total > 0) {
        const first = part.chapters.find((c) => c.scenes.length > 0)?.scenes[0]?.id ?? null;
        out.push({ kind: 'part', id: part.id, title: part.title, partTitle: part.title, firstSceneId: first, position: partNumber, total });
      }
    }
    for (const chapter of part.chapters) {
      chapterNumber++;
      const total = countIn(chapter.title, pattern);
      if (total > 0)
        out.push({
          kind: 'chapter',
          id: chapter.id,
          title: chapter.title,
          partTitle: part.title,
          firstSceneId: chapter.scenes[0]?.id ?? null,
          position: chapterNumber,
          total,
        });
    }
  }
  return out;
}

/** Ids of title results that another result shares kind, title and part title with. */
export function ambiguousTitles(results: TitleResult[]): Set<Id> {
  const seen = new Map<string, number>();
  const key = (r: TitleResult) => JSON.stringify([r.kind, r.title, r.partTitle]);
  for (const r of results) seen.set(key(r), (seen.get(key(r)) ?? 0) + 1);
  return new Set(results.filter((r) => (seen.get(key(r)) ?? 0) > 1).map((r) => r.id));
}
