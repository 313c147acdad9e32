// The paged reader: the book in CSS columns one page wide, turned a page at a time, with a contents
// column. Every section opens a page, as a device opens each file of an EPUB on a fresh page.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { ChevronLeft, ChevronRight, X } from 'lucide-react';
import { useApp } from '../store';
import { FRAME_SANDBOX, frameDocument, keepLinksInert, resolvePictures, setMarkup, setText } from './frame';
import { READER_GAP, READER_MARGIN, readerLayout, readerPageHeight, readerScreens, readerTextSizes, sectionAt, type ReaderLayout } from './reader';
import type { EbookSection } from './sections';

const READER_PAGE = frameDocument('', '<div class="rp-page" id="page"><div class="rp-book" id="book"></div></div>');

function pageRules(screen: number, textSize: number, pageHeight: number): string {
  const column = screen - 2 * READER_MARGIN;
  return [
    `html { font-size: ${textSize}px; background: #fff; color: #111; overflow: hidden; }`,
    'html body { margin: 0; }',
    `.rp-page { height: ${pageHeight}px; overflow: hidden; }`,
    `.rp-book { height: ${pageHeight}px; box-sizing: border-box; padding: ${READER_MARGIN}px; column-width: ${column}px; column-gap: ${READER_GAP}px; column-fill: auto; }`,
    '.rp-anchor { display: block; height: 0; break-before: column; }',
    '.rp-anchor.rp-first { break-before: auto; }',
    `.rp-book img { max-height: ${Math.max(1, pageHeight - 2 * READER_MARGIN)}px; object-fit: contain; }`,
  ].join('\n');
}

function readerMarkup(sections: EbookSection[]): string {
  return sections.map((s, i) => `<a class="rp-anchor${i === 0 ? ' rp-first' : ''}" data-section="${s.id}"></a>\n${s.html}`).join('\n');
}

const note =
  'How the book reads, not how it will look. Every device applies its own margins and justification, overrides much of the styling, and lets the reader change the rest. Use Kindle Previewer on the exported file when the exact page matters.';

export function ReaderPreview({
  title,
  sections,
  css,
  lineHeight,
  onClose,
}: {
  title: string;
  sections: EbookSection[];
  css: string;
  lineHeight: number;
  onClose: () => void;
}) {
  const [textSize, setTextSize] = useState<number>(19);
  const [screen, setScreen] = useState<number>(560);
  const [frameHeight, setFrameHeight] = useState(0);
  const [doc, setDoc] = useState<Document | null>(null);
  const [layout, setLayout] = useState<ReaderLayout>({ step: 1, pageCount: 1, sectionPages: [] });
  const [page, setPage] = useState(0);
  const [fontsLoaded, setFontsLoaded] = useState(0);
  const frame = useRef<HTMLIFrameElement>(null);
  const stage = useRef<HTMLDivElement>(null);
  const last = useRef({ html: '' });
  const generation = useRef(0);
  const current = useRef<string | null>(null);
  const projectId = useApp((s) => s.currentProjectId);
  const folder = useApp((s) => s.filePath);

  const pageHeight = readerPageHeight(frameHeight, textSize, lineHeight);
  const markup = useMemo(() => readerMarkup(sections), [sections]);
  const rules = pageRules(screen, textSize, pageHeight);

  // The frame is as tall as the space allows; every change of that re-lays the page.
  useLayoutEffect(() => {
    const el = stage.current;
    if (!el) return;
    const watch = new ResizeObserver(() => setFrameHeight(el.clientHeight));
    watch.observe(el);
    setFrameHeight(el.clientHeight);
    return () => watch.disconnect();
  }, []);

  const measure = useCallback(() => {
    if (!doc) return;
    const book = doc.getElementById('book');
    if (!book) return;
    book.style.transform = 'none';
    const cs = doc.defaultView!.getComputedStyle(book);
    const padLeft = parseFloat(cs.paddingLeft) || 0;
    const padRight = parseFloat(cs.paddingRight) || 0;
    const contentWidth = Math.max(1, book.clientWidth - padLeft - padRight);
    const contentLeft = book.getBoundingClientRect().left + (parseFloat(cs.borderLeftWidth) || 0) + padLeft;
    const anchors = Array.from(book.querySelectorAll<HTMLElement>('.rp-anchor'));
    const offsets = anchors.map((a) => a.getBoundingClientRect().left - contentLeft);
    const next = readerLayout(offsets, contentWidth, book.scrollWidth);
    setLayout(next);
    const was = current.current ? sections.findIndex((s) => s.id === current.current) : -1;
    setPage(Math.min(next.pageCount - 1, Math.max(0, was >= 0 ? (next.sectionPages[was] ?? 0) : 0)));
  }, [doc, sections]);

  useEffect(() => {
    if (!doc) return;
    const look = doc.getElementById('look');
    const base = doc.querySelector('style');
    setText(base, rules);
    setText(look, css);
    const book = doc.getElementById('book');
    if (setMarkup(book, markup, last.current)) {
      const mine = ++generation.current;
      void resolvePictures(book!, projectId, folder, () => generation.current === mine);
    }
    measure();
  }, [doc, rules, css, markup, measure, projectId, folder, fontsLoaded]);

  // Faces arrive after the first layout and move the text; measure again once they are in.
  useEffect(() => {
    if (!doc) return;
    let live = true;
    void doc.fonts?.ready.then(() => live && setFontsLoaded((n) => n + 1));
    return () => {
      live = false;
    };
  }, [doc, css]);

  const sectionIndex = sectionAt(layout.sectionPages, page);
  useEffect(() => {
    if (sectionIndex >= 0) current.current = sections[sectionIndex]?.id ?? null;
  }, [sectionIndex, sections]);

  useEffect(() => {
    const book = doc?.getElementById('book');
    if (book) book.style.transform = `translateX(${-page * layout.step}px)`;
  }, [doc, page, layout]);

  const turn = useCallback((by: number) => setPage((p) => Math.min(layout.pageCount - 1, Math.max(0, p + by))), [layout.pageCount]);

  const onKey = useCallback(
    (e: KeyboardEvent) => {
      // Arrows in the size choices choose a size; they do not turn pages.
      const inField = (e.target as Element | null)?.closest?.('select, input, textarea');
      if (e.key === 'Escape') onClose();
      else if (inField) return;
      else if (e.key === 'ArrowLeft' || e.key === 'PageUp') turn(-1);
      else if (e.key === 'ArrowRight' || e.key === 'PageDown' || e.key === ' ') turn(1);
      else return;
      e.preventDefault();
    },
    [onClose, turn],
  );
  useEffect(() => {
    window.addEventListener('keydown', onKey);
    doc?.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      doc?.removeEventListener('keydown', onKey);
    };
  }, [doc, onKey]);
  useEffect(() => {
    if (!doc) return;
    const click = (e: MouseEvent) => turn(e.clientX < (doc.documentElement.clientWidth || screen) / 2 ? -1 : 1);
    doc.addEventListener('click', click);
    return () => doc.removeEventListener('click', click);
  }, [doc, turn, screen]);

  const heading = sections[sectionIndex]?.title || title;
  return (
    <div className="reader-overlay" role="dialog" aria-label="Reader preview">
      <header className="reader-head">
        <div className="reader-titles">
          <strong>{title}</strong>
          <span className="reader-section">{heading}</span>
        </div>
        <label className="reader-choice">
          Reader text
          <select className="ui-select" value={textSize} onChange={(e) => setTextSize(Number(e.target.value))}>
            {readerTextSizes.map(([id, label, px]) => (
              <option key={id} value={px}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="reader-choice">
          Screen
          <select className="ui-select" value={screen} onChange={(e) => setScreen(Number(e.target.value))}>
            {readerScreens.map(([id, label, px]) => (
              <option key={id} value={px}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <button className="ui-icon-btn" title="Close the reader preview (Esc)" aria-label="Close the reader preview" onClick={onClose}>
          <X size={16} aria-hidden />
        </button>
      </header>
      <div className="reader-body">
        <nav className="reader-contents" aria-label="Contents">
          <h3>Contents</h3>
          <ol>
            {sections.map((s, i) => (
              <li key={s.id}>
                <button className={i === sectionIndex ? 'current' : ''} aria-current={i === sectionIndex ? 'page' : undefined} onClick={() => setPage(layout.sectionPages[i] ?? 0)}>
                  {s.title}
                </button>
              </li>
            ))}
          </ol>
          <p className="hint">{note}</p>
        </nav>
        <button className="ui-icon-btn reader-turn" title="Previous page (←)" aria-label="Previous page" disabled={page <= 0} onClick={() => turn(-1)}>
          <ChevronLeft size={20} aria-hidden />
        </button>
        <div className="reader-stage" ref={stage}>
          <iframe
            ref={frame}
            className="reader-frame"
            title="Reader preview"
            sandbox={FRAME_SANDBOX}
            srcDoc={READER_PAGE}
            style={{ width: screen }}
            data-page={page}
            data-pages={layout.pageCount}
            onLoad={() => {
              const d = frame.current?.contentDocument ?? null;
              if (d) keepLinksInert(d);
              last.current.html = '';
              setDoc(d);
            }}
          />
        </div>
        <button className="ui-icon-btn reader-turn" title="Next page (→)" aria-label="Next page" disabled={page >= layout.pageCount - 1} onClick={() => turn(1)}>
          <ChevronRight size={20} aria-hidden />
        </button>
      </div>
    </div>
  );
}
