// The full book's pages one under the other, with only those near the view in the document and held
// as images; spacers above and below keep the scroll bar spanning the whole book.
import { useEffect, useLayoutEffect, useReducer, useState, type RefObject } from 'react';
import { letGoOnRemoval, listWindow, type PageHolder } from './pageWindow';

/** Re-renders whenever the holder has read new pages. */
export function useHeldPages(holder: PageHolder): void {
  const [, landed] = useReducer((n: number) => n + 1, 0);
  useEffect(() => holder.subscribe(landed), [holder]);
}

interface Measure {
  top: number;
  height: number;
  stride: number;
  gap: number;
}
const same = (a: Measure, b: Measure) => a.top === b.top && a.height === b.height && a.stride === b.stride && a.gap === b.gap;

export function FullPages({ holder, count, aspect, scroller }: {
  holder: PageHolder;
  /** Pages shown: the run from page 1 without a gap. */
  count: number;
  /** Width over height of a page. */
  aspect: number;
  scroller: RefObject<HTMLDivElement | null>;
}) {
  useHeldPages(holder);
  const [list, setList] = useState<HTMLDivElement | null>(null);
  const [view, setView] = useState<Measure>({ top: 0, height: 0, stride: 0, gap: 0 });

  // Where the list stands in the scrolling area, and how far apart its pages are.
  const measure = () => {
    const box = scroller.current;
    if (!box || !list) return;
    const style = getComputedStyle(list);
    const gap = parseFloat(style.rowGap) || 0;
    const page = list.querySelector('figure');
    const stride = page ? page.getBoundingClientRect().height + gap : 0;
    const top = box.getBoundingClientRect().top - (list.getBoundingClientRect().top + (parseFloat(style.paddingTop) || 0));
    const next = { top, height: box.clientHeight, stride, gap };
    setView((prev) => (same(prev, next) ? prev : next));
  };
  // Measured after every render (the page size follows the window and the sheet), and on scroll and resize.
  useLayoutEffect(measure);
  useEffect(() => {
    const box = scroller.current;
    if (!box) return;
    let frame: number | undefined;
    const soon = () => {
      if (frame === undefined)
        frame = requestAnimationFrame(() => {
          frame = undefined;
          measure();
        });
    };
    box.addEventListener('scroll', soon, { passive: true });
    window.addEventListener('resize', soon);
    return () => {
      box.removeEventListener('scroll', soon);
      window.removeEventListener('resize', soon);
      if (frame !== undefined) cancelAnimationFrame(frame);
    };
  });

  const w = listWindow({ count, ...view });
  useEffect(() => {
    const pages: number[] = [];
    for (let i = w.first; i < w.last; i++) pages.push(i + 1);
    holder.want(pages);
  }, [holder, w.first, w.last]);

  const figures: React.ReactNode[] = [];
  for (let i = w.first; i < w.last; i++) {
    const url = holder.url(i + 1);
    figures.push(
      <figure key={i} className="print-full-page">
        {url ? (
          // The pages around the view are read ahead, but decoded only as they reach it.
          <img ref={letGoOnRemoval} className="print-page" src={url} alt={`Page ${i + 1}`} loading="lazy" decoding="async" style={{ aspectRatio: aspect }} />
        ) : (
          <div className="print-page print-page-waiting" data-page-waiting={i + 1} style={{ aspectRatio: aspect }} />
        )}
        <figcaption>{i + 1}</figcaption>
      </figure>,
    );
  }
  return (
    <div className="print-pages" ref={setList}>
      {w.before > 0 && <div className="print-spacer" style={{ height: w.before }} aria-hidden />}
      {figures}
      {w.after > 0 && <div className="print-spacer" style={{ height: w.after }} aria-hidden />}
    </div>
  );
}
