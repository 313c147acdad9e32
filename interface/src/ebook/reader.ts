// The paged reader's arithmetic: the page box from the frame's height, pages from where each
// section's anchor landed in the CSS columns, and the reader's place in a book laid out a section at
// a time.

export const READER_MARGIN = 28;
export const READER_GAP = 48;

export const readerTextSizes = [
  ['small', 'Small', 16],
  ['medium', 'Medium', 19],
  ['large', 'Large', 22],
] as const;
export const readerScreens = [
  ['narrow', 'Narrow', 400],
  ['medium', 'Medium', 560],
  ['wide', 'Wide', 760],
] as const;

/** The page height: the whole lines that fit in the frame, plus the margins. */
export function readerPageHeight(frameHeight: number, textSize: number, lineHeight: number): number {
  const room = frameHeight - 2 * READER_MARGIN;
  const line = textSize * lineHeight;
  if (!(line > 0)) return room + 2 * READER_MARGIN;
  return Math.max(1, Math.floor(room / line)) * line + 2 * READER_MARGIN;
}

/** The page step, estimated from the anchors, which each start a column. */
export function pageStep(offsets: number[], nominal: number): number {
  if (!(nominal > 0)) return 1;
  const sorted = [...offsets].sort((a, b) => a - b);
  let distance = 0;
  let pages = 0;
  for (let i = 1; i < sorted.length; i++) {
    const d = sorted[i]! - sorted[i - 1]!;
    const n = Math.round(d / nominal);
    if (n >= 1) {
      distance += d;
      pages += n;
    }
  }
  return pages > 0 ? distance / pages : nominal;
}

export interface ReaderLayout {
  step: number;
  pageCount: number;
  /** The page each section starts on, in section order. */
  sectionPages: number[];
}

export function readerLayout(offsets: number[], contentWidth: number, scrollWidth: number): ReaderLayout {
  const step = pageStep(offsets, contentWidth + READER_GAP);
  return {
    step,
    pageCount: Math.max(1, Math.round((scrollWidth + READER_GAP) / step)),
    sectionPages: offsets.map((o) => Math.max(0, Math.round(o / step))),
  };
}

/** Where the reader is: a section, and a page within it; `LAST_PAGE` stands for its last page until it is measured. */
export interface ReaderPlace {
  section: number;
  page: number;
}
export const LAST_PAGE = -1;

/**
 * Every section's pages: those laid out as measured, the others estimated from their length at the
 * rate of the measured ones, which starts from `charsPerPage`, a guess from the page's size that the
 * first short section (a title page) would otherwise set. Every section opens a page, so each has at
 * least one.
 */
export function sectionPageCounts(lengths: number[], measured: (number | undefined)[], charsPerPage: number): number[] {
  let pages = 1;
  let chars = Math.max(1, charsPerPage);
  lengths.forEach((length, i) => {
    if (measured[i] !== undefined) (pages += measured[i]!), (chars += length);
  });
  return lengths.map((length, i) => measured[i] ?? Math.max(1, Math.round((length * pages) / chars)));
}

/** A guess at the characters of markup a page holds: lines of text at about half an em a character, and a third more for the tags. */
export function markupPerPage(screen: number, textSize: number, lineHeight: number, pageHeight: number): number {
  const lines = Math.max(1, Math.floor((pageHeight - 2 * READER_MARGIN) / Math.max(1, textSize * lineHeight)));
  const perLine = Math.max(1, (screen - 2 * READER_MARGIN) / (0.5 * textSize));
  return lines * perLine * 1.3;
}

/** The page `by` pages on (1 or -1), across section boundaries, never out of the book. */
export function turnPage(at: ReaderPlace, by: number, counts: number[]): ReaderPlace {
  const last = (counts[at.section] ?? 1) - 1;
  const page = at.page === LAST_PAGE ? last : at.page;
  if (by > 0) {
    if (page < last) return { section: at.section, page: page + 1 };
    return at.section < counts.length - 1 ? { section: at.section + 1, page: 0 } : { section: at.section, page };
  }
  if (page > 0) return { section: at.section, page: page - 1 };
  return at.section > 0 ? { section: at.section - 1, page: LAST_PAGE } : { section: at.section, page: 0 };
}

/** The place's page counted from the start of the book. */
export function bookPage(at: ReaderPlace, counts: number[]): number {
  let before = 0;
  for (let i = 0; i < at.section; i++) before += counts[i] ?? 1;
  return before + (at.page === LAST_PAGE ? (counts[at.section] ?? 1) - 1 : at.page);
}
