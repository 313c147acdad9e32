// What the print panel shows before and around the typeset pages: the book's sections for the live
// sample, the sample manuscript and style, the header and margin lines, spreads and guide boxes.
import type { Sheet } from './bridge';
import type { PrintDocument } from './document';
import { effectiveMargins, estimatePageCount, marginProblems, textWidthInches } from './geometry';
import { trimSize, type PrintStyle } from './style';

export interface SampleSection {
  id: string;
  kind: 'front' | 'chapter' | 'back';
  label: string;
  start: number;
  /** The chapter carries print settings of its own. */
  overrides: boolean;
}

export function sampleSections(book: PrintDocument): SampleSection[] {
  const blocks = book.blocks;
  const firstChapter = blocks.findIndex((b) => b.type === 'chapterBreak');
  const bodyStart = firstChapter < 0 ? blocks.length : firstChapter;
  const sections: SampleSection[] = [];
  const front = blocks.findIndex((b, i) => i < bodyStart && (b.type === 'titlePage' || b.type === 'matterBreak'));
  if (front >= 0) sections.push({ id: 'front', kind: 'front', label: 'Front matter', start: front, overrides: false });
  blocks.forEach((b, i) => {
    if (b.type !== 'chapterBreak') return;
    const label = b.subheading && b.subheading !== b.heading ? `${b.heading} · ${b.subheading}` : b.heading;
    sections.push({ id: b.id, kind: 'chapter', label, start: i, overrides: !!b.overrides });
  });
  const back = firstChapter < 0 ? -1 : blocks.findIndex((b, i) => i > firstChapter && b.type === 'matterBreak');
  if (back >= 0) sections.push({ id: 'back', kind: 'back', label: 'Back matter', start: back, overrides: false });
  return sections;
}

/** The chosen section: the stored one when the book still has it, else the first. */
export function chosenSection(sections: readonly SampleSection[], stored: string): string {
  return sections.some((s) => s.id === stored) ? stored : (sections[0]?.id ?? '');
}

/**
 * One section as a manuscript of its own. It keeps the whole book's word count, so the engine sizes
 * the gutter for the book, not for the sample.
 */
export function sectionDocument(book: PrintDocument, id: string, sections = sampleSections(book)): PrintDocument | undefined {
  const section = sections.find((s) => s.id === id) ?? sections.find((s) => s.kind === 'chapter');
  if (!section) return undefined;
  let end = section.start + 1;
  while (end < book.blocks.length && book.blocks[end].type !== 'chapterBreak' && book.blocks[end].type !== 'partBreak') end++;
  return {
    title: book.title,
    author: book.author,
    blocks: book.blocks.slice(section.start, end),
    wordCount: book.wordCount,
    sceneCount: 1,
    chapterCount: 1,
  };
}

/**
 * A sample starts where it stands: no blank page before it and no contents page. Its few pages would
 * get the narrowest gutter, so the automatic gutter is fixed at what the whole book of `bookPages`
 * gets, and a sample page has the book's margins.
 */
export function sampleStyle(style: PrintStyle, bookPages: number): PrintStyle {
  const sample = { ...style, chaptersRecto: false, contents: false };
  if (!style.page.autoGutter) return sample;
  const inside = effectiveMargins(style.page, bookPages).inside;
  return { ...sample, page: { ...style.page, autoGutter: false, margins: { ...style.page.margins, inside } } };
}

/** The page count the panel works with: the full book's once known, else the estimate. */
export function panelPages(style: PrintStyle, words: number, fullCount: number): { estimate: number; pages: number } {
  const estimate = estimatePageCount(words, style.page, style.bodyPt, style.leading, style);
  return { estimate, pages: fullCount > 0 ? fullCount : estimate };
}

export function headerLine(style: PrintStyle, words: number, fullCount: number): string {
  const { estimate, pages } = panelPages(style, words, fullCount);
  const count = fullCount > 0 ? `${fullCount} pages` : `about ${estimate} pages`;
  const gutter = effectiveMargins(style.page, pages, style).inside;
  const measure = textWidthInches(style.page, pages, style);
  return `${trimSize(style.page.trimId).label} · ${count} · gutter ${gutter.toFixed(3)}″ · measure ${measure.toFixed(2)}″`;
}

/** The margins a printer would refuse, as one line, or none. */
export function marginWarning(style: PrintStyle, words: number, fullCount: number): string | undefined {
  const { pages } = panelPages(style, words, fullCount);
  const page = { ...style.page, margins: effectiveMargins(style.page, pages, style) };
  const problems = marginProblems(page, pages, style);
  if (!problems.length) return undefined;
  return `${problems.map((p) => `${p.edge} margin is ${p.is}″ and needs ${p.needs}″`).join('; ')}. A printer will reject this.`;
}

export const SAMPLE_DESCRIPTION = `Updating as you change these settings. It does not show ${[
  'where chapters fall',
  'the page count',
  'running heads',
  'the contents page',
  'the blank pages that fall between them',
]
  .map((item, i, all) => (i === 0 ? item : i === all.length - 1 ? ` or ${item}` : `, ${item}`))
  .join('')} — those need the full book.`;

// ---- spreads ----------------------------------------------------------------------------------

export const spreadCount = (pages: number) => Math.floor(pages / 2) + 1;

/** The 1-based page numbers of a spread, left then right; null where there is no page. */
export function spreadPages(spread: number, pages: number): [number | null, number | null] {
  const within = (n: number) => (n >= 1 && n <= pages ? n : null);
  return spread === 0 ? [null, within(1)] : [within(2 * spread), within(2 * spread + 1)];
}

export type GuideKind = 'trim' | 'safe' | 'text';
export interface GuideBox {
  kind: GuideKind;
  /** Insets from each edge, in percent of the page's width (left, right) and height (top, bottom). */
  top: number;
  right: number;
  bottom: number;
  left: number;
}

const pct = (part: number, whole: number) => Math.round((part / whole) * 100 * 10000) / 10000;

/** Trim, safe area and text block of a page, as insets; a left page mirrors a right one. */
export function guideBoxes(sheet: Sheet, side: 'recto' | 'verso', show: Record<GuideKind, boolean>): GuideBox[] {
  const bx = sheet.width - sheet.trimWidth;
  const by = (sheet.height - sheet.trimHeight) / 2;
  const boxes: GuideBox[] = [];
  const add = (kind: GuideKind, top: number, bottom: number, inner: number, outer: number) => {
    const [left, right] = side === 'recto' ? [inner, outer] : [outer, inner];
    boxes.push({ kind, top: pct(top, sheet.height), bottom: pct(bottom, sheet.height), left: pct(left, sheet.width), right: pct(right, sheet.width) });
  };
  if (show.trim && (sheet.width > sheet.trimWidth || sheet.height > sheet.trimHeight)) add('trim', by, by, 0, bx);
  if (show.safe) add('safe', by + sheet.safeEdge, by + sheet.safeEdge, sheet.safeGutter, bx + sheet.safeEdge);
  if (show.text) add('text', sheet.top, sheet.bottom, sheet.inside, sheet.outside);
  return boxes;
}
