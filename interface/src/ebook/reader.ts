// The paged reader's arithmetic: the page box from the frame's height, and pages from where each
// section's anchor landed in the CSS columns.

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

/** The current section: the last whose page is not after the current page. */
export function sectionAt(sectionPages: number[], page: number): number {
  let at = -1;
  sectionPages.forEach((p, i) => {
    if (p <= page) at = i;
  });
  return at;
}
