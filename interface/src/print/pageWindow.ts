// Which full-book pages are near enough to be on screen and held as images, and the holder that reads
// them from the job's page files as they come near and lets go of them as they leave. A long book
// costs the few pages around the one shown, however long it is.
import { pageUrl } from './pages';
import { spreadCount, spreadPages } from './sections';

/** Pages kept beyond the ones in view, before and after, in the page list. */
export const LIST_REACH = 4;

export interface ListWindow {
  /** The first page index (from 0) in the document, and one past the last. */
  first: number;
  last: number;
  /** Spacer heights before and after the pages in the document, so that scrolling spans the book. */
  before: number;
  after: number;
}

export interface ListView {
  count: number;
  /** Scroll offset from the top of the first page, and the visible height, in pixels. */
  top: number;
  height: number;
  /** Distance from one page's top to the next (page height plus gap); 0 while not yet measured. */
  stride: number;
  gap: number;
  reach?: number;
}

/** The pages of a list of equal pages, one under the other, that are in view or within `reach` of it. */
export function listWindow({ count, top, height, stride, gap, reach = LIST_REACH }: ListView): ListWindow {
  if (count <= 0) return { first: 0, last: 0, before: 0, after: 0 };
  if (!(stride > 0)) return { first: 0, last: Math.min(count, 1 + reach), before: 0, after: 0 };
  const firstSeen = Math.min(count - 1, Math.floor(Math.max(0, top) / stride));
  const lastSeen = Math.min(count - 1, Math.max(firstSeen, Math.floor((Math.max(0, top) + Math.max(0, height)) / stride)));
  const first = Math.max(0, firstSeen - reach);
  const last = Math.min(count, lastSeen + 1 + reach);
  // A flex gap sits between a spacer and its neighbouring page, so each spacer is one gap short.
  return { first, last, before: first > 0 ? first * stride - gap : 0, after: last < count ? (count - last) * stride - gap : 0 };
}

/** The pages (from 1) the spread viewer holds: the spread shown and the one on either side. */
export function spreadWindow(spread: number, count: number): number[] {
  const pages: number[] = [];
  for (let k = Math.max(0, spread - 1); k <= Math.min(spreadCount(count) - 1, spread + 1); k++) {
    for (const n of spreadPages(k, count)) if (n !== null) pages.push(n);
  }
  return pages;
}

/**
 * A page image's ref: once React takes the element out of the document its picture is let go at once. A
 * detached image keeps its decoded bitmap (megabytes a page) until the script engine collects the element,
 * which a page of small objects may not do for many Full book opens.
 */
export function letGoOnRemoval(img: HTMLImageElement | null): (() => void) | undefined {
  if (!img) return undefined;
  return () => img.removeAttribute('src');
}

export interface PageHolder {
  /** The image address of a held page (from 1), if it has been read. */
  url(page: number): string | undefined;
  /** Holds exactly these pages: reads those not yet held, releases held ones not among them. */
  want(pages: Iterable<number>): void;
  /** Called once a batch of reads has landed. */
  subscribe(listener: () => void): () => void;
  /** How many images are held (for the tests and the benchmark). */
  size(): number;
  /** Releases every image and ignores reads still on their way. */
  release(): void;
}

export interface HolderParts {
  read: (page: number) => Promise<Uint8Array | undefined>;
  make?: (bytes: Uint8Array) => string;
  drop?: (url: string) => void;
}

export function createPageHolder({ read, make = pageUrl, drop = (url) => URL.revokeObjectURL(url) }: HolderParts): PageHolder {
  const held = new Map<number, string>();
  const reading = new Set<number>();
  // A page whose file could not be read is not asked for again; it stays a blank page.
  const unreadable = new Set<number>();
  const listeners = new Set<() => void>();
  let wanted = new Set<number>();
  let released = false;

  const land = async (batch: number[]) => {
    const results = await Promise.all(batch.map((n) => read(n).catch(() => undefined)));
    let changed = false;
    batch.forEach((n, i) => {
      reading.delete(n);
      const bytes = results[i];
      if (released || !wanted.has(n)) return;
      if (!bytes) {
        unreadable.add(n);
        return;
      }
      held.set(n, make(bytes));
      changed = true;
    });
    if (changed) for (const l of [...listeners]) l();
    // Pages wanted while this batch was on its way and not read by it.
    if (!released) holder.want(wanted);
  };

  const holder: PageHolder = {
    url: (page) => held.get(page),
    want(pages) {
      if (released) return;
      wanted = new Set(pages);
      for (const [n, url] of held) {
        if (wanted.has(n)) continue;
        drop(url);
        held.delete(n);
      }
      const batch = [...wanted].filter((n) => !held.has(n) && !reading.has(n) && !unreadable.has(n)).sort((a, b) => a - b);
      if (!batch.length) return;
      for (const n of batch) reading.add(n);
      void land(batch);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    size: () => held.size,
    release() {
      released = true;
      for (const url of held.values()) drop(url);
      held.clear();
      wanted = new Set();
      listeners.clear();
    },
  };
  return holder;
}
