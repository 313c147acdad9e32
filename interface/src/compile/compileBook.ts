// The whole book as one manuscript record: a pure function of the tree, the matter pages and the
// settings, recomputed whenever one of them changes.
import { matterIncluded, matterKind } from '../db/text';
import type { ChapterNode, ChapterOverrides, ManuscriptTree, MatterRow, SceneRow } from '../db/types';
import { showsParts } from '../store';
import { contentToBlocks, countBodyWords } from './blocks';
import type { CompileSettings } from './settings';
import { fillTemplate, numberTokens } from './templates';
import type { Block, BlockOf, Document } from './types';
import { isRecord } from '../db/values';

/** The keys a chapter's print overrides may hold; a record with none of them is never sent. */
const overrideKeys = ['art', 'verso', 'ornament', 'sceneOrnament', 'dropCap', 'dropCapLines'];

const text = (v: unknown, fallback: string) => (typeof v === 'string' ? v : fallback);

/**
 * A chapter's stored `print` record in the shapes the typesetter reads, or none when no key is left.
 * The typesetter refuses the whole book over one value of the wrong type, so a value of another shape
 * (an older row, a damaged file) is left out instead.
 */
export function chapterOverrides(stored: unknown): ChapterOverrides | undefined {
  if (!isRecord(stored)) return undefined;
  const out: ChapterOverrides = {};
  if (isRecord(stored.art)) out.art = { file: text(stored.art.file, ''), placement: text(stored.art.placement, 'none') };
  if (isRecord(stored.verso)) out.verso = { file: text(stored.verso.file, ''), placement: text(stored.verso.placement, ''), when: text(stored.verso.when, '') };
  if (typeof stored.ornament === 'string') out.ornament = stored.ornament;
  if (typeof stored.sceneOrnament === 'string') out.sceneOrnament = stored.sceneOrnament;
  if (typeof stored.dropCap === 'string') out.dropCap = stored.dropCap;
  const lines = stored.dropCapLines;
  if (typeof lines === 'number' && Number.isSafeInteger(lines) && lines >= 0) out.dropCapLines = lines;
  return overrideKeys.some((k) => out[k as keyof ChapterOverrides] !== undefined) ? out : undefined;
}

const overridesOf = (chapter: ChapterNode) => chapterOverrides(chapter.print) as Record<string, unknown> | undefined;

function sceneBlocks(scene: SceneRow, settings: CompileSettings): Block[] {
  if (!settings.useSynopses) return contentToBlocks(scene.content ?? '', settings.sceneSeparator);
  const synopsis = (scene.synopsis ?? '').trim();
  const text = synopsis !== '' ? synopsis : `[no synopsis for "${scene.title}"]`;
  return [{ type: 'paragraph', runs: [{ text }] }];
}

function matterBlocks(matter: MatterRow[], position: 'front' | 'back', settings: CompileSettings): Block[] {
  const out: Block[] = [];
  for (const page of matter) {
    if (page.position !== position || !matterIncluded(page, settings.target)) continue;
    out.push({ type: 'matterBreak', title: page.title, kind: matterKind(page) ?? null });
    out.push(...contentToBlocks(page.content ?? '', settings.sceneSeparator));
  }
  return out;
}

export function compileBook(manuscript: ManuscriptTree, settings: CompileSettings, matter: MatterRow[]): Document {
  const blocks: Block[] = [];
  if (settings.titlePage) blocks.push({ type: 'titlePage', title: manuscript.title, author: manuscript.author });
  blocks.push(...matterBlocks(matter, 'front', settings));

  const bodyStart = blocks.length;
  const excluded = new Set(settings.excludedChapterIds);
  const skipped = new Set(settings.skipStatuses);
  const withParts = showsParts(manuscript.parts);
  let chapterNumber = 0;
  let chapterCount = 0;
  let sceneCount = 0;

  for (const part of manuscript.parts) {
    const chapters = part.chapters.filter((c) => !excluded.has(c.id));
    if (chapters.length === 0) continue;
    if (withParts && part.title !== '') {
      blocks.push({ type: 'partBreak', text: fillTemplate(settings.partHeading, { title: part.title }) });
    }
    for (const chapter of chapters) {
      const body: Block[] = [];
      for (const scene of chapter.scenes) {
        if (skipped.has(scene.status)) continue;
        const own = sceneBlocks(scene, settings);
        if (own.length === 0) continue;
        if (body.length > 0 && settings.sceneSeparator !== '') body.push({ type: 'sceneBreak', text: settings.sceneSeparator });
        body.push(...own);
        sceneCount++;
      }
      if (body.length === 0) continue;
      chapterCount++;
      const overrides = overridesOf(chapter);
      let heading = chapter.title;
      let subheading = '';
      if (chapter.numbered) {
        const values = { ...numberTokens(++chapterNumber), title: chapter.title, part: part.title };
        heading = fillTemplate(settings.chapterHeading, values);
        subheading = fillTemplate(settings.chapterSubheading, values);
      }
      const chapterBreak: BlockOf<'chapterBreak'> = overrides
        ? { type: 'chapterBreak', id: chapter.id, overrides, heading, subheading }
        : { type: 'chapterBreak', id: chapter.id, heading, subheading };
      blocks.push(chapterBreak, ...body);
    }
  }

  const wordCount = countBodyWords(blocks.slice(bodyStart));
  blocks.push(...matterBlocks(matter, 'back', settings));
  return { title: manuscript.title, author: manuscript.author, blocks, wordCount, sceneCount, chapterCount };
}

function distinctNames(doc: Document, keep: (b: BlockOf<'image'>) => boolean): string[] {
  const names: string[] = [];
  for (const b of doc.blocks) if (b.type === 'image' && keep(b) && !names.includes(b.name)) names.push(b.name);
  return names;
}

/** The pictures the book shows, each once, in order of first use. */
export const pictureNames = (doc: Document) => distinctNames(doc, () => true);

/** The pictures shown at least once without a description. */
export const undescribedPictures = (doc: Document) => distinctNames(doc, (b) => b.alt.trim() === '');
